#include "search/Trawler.h"

#include "foundation/CountedWords.h"
#include "foundation/LineSplitter.h"

#include <QLocale>

namespace Quillfen::Trawl {

namespace {

// Keeps the first `limit` matches and only remembers that there were more, so the
// whole catalog can be searched (its notes and time-outs count) without holding
// every match of it.
class Kept {
public:
    explicit Kept(qint32 limit) : limit_(limit < 0 ? 0 : limit) {}

    void Add(SearchMatch&& match)
    {
        if (matches_.size() < limit_)
            matches_.append(std::move(match));
        else
            capped_ = true;
    }

    QList<SearchMatch> matches_;
    bool capped_ = false;

private:
    qsizetype limit_;
};

SearchMatch MatchOf(const SearchObject& object, SearchPlace place)
{
    SearchMatch match;
    match.Schema = object.Schema;
    match.Name = object.Name;
    match.Kind = object.Kind;
    match.Place = place;
    match.Parent = object.Parent;
    return match;
}

}

Trawler::Outcome Trawler::Search(const QList<SearchObject>& objects, const SearchOptions& options,
                                 const SearchMatcher& matcher)
{
    const bool onFullName = options.Text.contains(QLatin1Char('.'));
    Kept kept(options.MaxMatches);
    QStringList encrypted;
    QStringList unreadable;

    for (const SearchObject& object : objects) {
        if (!options.Kinds.contains(object.Kind))
            continue;
        if (options.Names) {
            const QString name = onFullName ? object.FullName() : object.Name;
            QList<MatchSpan> spans = matcher.Find(name);
            if (!spans.isEmpty()) {
                SearchMatch match = MatchOf(object, SearchPlace::Name);
                match.Text = name;
                match.Spans = std::move(spans);
                kept.Add(std::move(match));
            }
        }
        if (options.Columns) {
            for (const SearchColumn& column : object.Columns) {
                QList<MatchSpan> spans = matcher.Find(column.Name);
                if (spans.isEmpty())
                    continue;
                SearchMatch match = MatchOf(object, SearchPlace::Column);
                match.Column = column.Name;
                match.Text = column.Name;
                match.Spans = std::move(spans);
                kept.Add(std::move(match));
            }
        }
        if (options.Code && object.HasCode()) {
            if (object.Definition) {
                CodeMatches(object, matcher, [&](SearchMatch&& match) {
                    kept.Add(std::move(match));
                    return true;
                });
            } else if (object.IsEncrypted) {
                encrypted.append(object.FullName());
            } else {
                unreadable.append(object.FullName());
            }
        }
    }

    Outcome outcome;
    if (!encrypted.isEmpty()) {
        outcome.Notes.append(Count(encrypted.size(), QStringLiteral("object is"), QStringLiteral("objects are"))
                             + QStringLiteral(" encrypted, so ")
                             + (encrypted.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                             + QStringLiteral(" code was not searched: ") + Names(encrypted) + QLatin1Char('.'));
    }
    if (!unreadable.isEmpty()) {
        outcome.Notes.append(QStringLiteral("The code of ")
                             + Count(unreadable.size(), QStringLiteral("object"), QStringLiteral("objects"))
                             + QStringLiteral(" can not be read, so it was not searched: ") + Names(unreadable)
                             + QStringLiteral(". Reading code needs VIEW DEFINITION."));
    }
    outcome.Matches = std::move(kept.matches_);
    outcome.Capped = kept.capped_;
    return outcome;
}

void Trawler::CodeMatches(const SearchObject& object, const SearchMatcher& matcher,
                          const std::function<bool(SearchMatch&&)>& onMatch)
{
    const QString definition = object.Definition.value_or(QString());
    bool going = true;
    ForEachLine(definition, [&](int number, QStringView line) {
        if (!going)
            return;
        QList<MatchSpan> spans = matcher.Find(line);
        if (spans.isEmpty())
            return;
        Trawl::Clip clip = Clip(line, spans);
        SearchMatch match = MatchOf(object, SearchPlace::Code);
        match.Line = number;
        match.Text = std::move(clip.Text);
        match.Spans = std::move(clip.Spans);
        going = onMatch(std::move(match));
    });
}

QList<ScriptLine> Trawler::Lines(QStringView script, const SearchMatcher& matcher)
{
    QList<ScriptLine> lines;
    ForEachLine(script, [&](int number, QStringView line) {
        QList<MatchSpan> spans = matcher.Find(line);
        if (!spans.isEmpty())
            lines.append(ScriptLine{number, std::move(spans)});
    });
    return lines;
}

QStringList Trawler::Split(QStringView text)
{
    return SplitLines(text);
}

QString Trawler::Count(qint64 count, const QString& one, const QString& many)
{
    return CountedWords(count, one, many);
}

QString Trawler::Names(const QStringList& names)
{
    constexpr qsizetype shown = 5;
    if (names.size() <= shown)
        return names.join(QStringLiteral(", "));
    return names.first(shown).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + QLocale().toString(static_cast<qint64>(names.size() - shown)) + QStringLiteral(" more");
}

}
