#include "search/SearchMatcher.h"

#include "search/TrawlException.h"

namespace Quillfen::Trawl {

namespace {

// The engine's match and depth limits stand in for a time-out per match: past
// them a match fails closed. The engine spends the budget per start position, and
// an honest search spends about one step per unit of the line there, so a billion
// steps leave a gigabyte-long line room while a runaway wildcard search gives up
// after a second or two.
constexpr unsigned MatchBudget = 1'000'000'000;

bool IsBlank(QStringView text)
{
    for (const QChar unit : text)
        if (!unit.isSpace())
            return false;
    return true;
}

bool IsOnlyWildcards(QStringView text)
{
    for (const QChar unit : text)
        if (unit != u'*' && unit != u'?' && !unit.isSpace())
            return false;
    return true;
}

QString Checked(const SearchOptions& options)
{
    const QString& text = options.Text;
    if (IsBlank(text))
        throw TrawlException(QStringLiteral("Type what to search for."));
    if (text.contains(u'\n') || text.contains(u'\r'))
        throw TrawlException(QStringLiteral("Search for text on one line. A search never matches across lines."));
    if (options.Wildcards && IsOnlyWildcards(text))
        throw TrawlException(QStringLiteral("Search for more than wildcards, such as Cust* or *Order?."));
    return SearchMatcher::Pattern(options);
}

// The engine refuses a pattern holding half of a surrogate pair, and a lone half in
// a searched text never matches anything; so a lone half in the search text makes
// a search that finds nothing rather than one that cannot start.
void AppendLiteral(QString& pattern, QStringView literal)
{
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const QChar unit = literal[i];
        if (!unit.isSurrogate())
            continue;
        if (unit.isHighSurrogate() && i + 1 < literal.size() && literal[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        pattern += Regex::Escape(literal.sliced(runStart, i - runStart));
        pattern += u"(?!)";
        runStart = i + 1;
    }
    pattern += Regex::Escape(literal.sliced(runStart));
}

}

SearchMatcher::SearchMatcher(const SearchOptions& options)
    : regex_(Checked(options),
             options.MatchCase ? Regex::Options(Regex::Option::None) : Regex::Options(Regex::Option::CaseInsensitive),
             MatchBudget)
{
}

QString SearchMatcher::Pattern(const SearchOptions& options)
{
    const QStringView text = options.Text;
    QString body;
    body.reserve(text.size() * 2 + 16);
    qsizetype literalStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (!options.Wildcards || (unit != u'*' && unit != u'?'))
            continue;
        AppendLiteral(body, text.sliced(literalStart, i - literalStart));
        body += unit == u'*' ? QStringView(u"[^\\r\\n]*?") : QStringView(u"[^\\r\\n]");
        literalStart = i + 1;
    }
    AppendLiteral(body, text.sliced(literalStart));
    if (!options.WholeWord)
        return body;
    return QStringLiteral("(?<![\\w@#$])") + body + QStringLiteral("(?![\\w@#$])");
}

QList<MatchSpan> SearchMatcher::Find(QStringView text) const
{
    QList<MatchSpan> spans;
    try {
        regex_.ForEachMatch(text, [&spans](qsizetype start, qsizetype length) {
            if (length > 0)
                spans.append(MatchSpan{static_cast<qint32>(start), static_cast<qint32>(length)});
            return true;
        });
    } catch (const RegexError&) {
        throw TrawlException(
            QStringLiteral("The search took too long on one line. Search for something more exact, with fewer wildcards."));
    }
    return spans;
}

}
