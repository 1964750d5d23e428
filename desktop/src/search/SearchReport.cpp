#include "search/SearchReport.h"

#include "foundation/CountedWords.h"
#include "foundation/OrdinalIgnoreCase.h"

#include <QLocale>

#include <array>

namespace Quillfen::Trawl {

namespace {

struct KindWords {
    SearchKind Kind;
    const char16_t* One;
    const char16_t* Many;
};

constexpr std::array<KindWords, 8> Words = {{
    {SearchKind::Table, u"table", u"tables"},
    {SearchKind::View, u"view", u"views"},
    {SearchKind::Procedure, u"procedure", u"procedures"},
    {SearchKind::Function, u"function", u"functions"},
    {SearchKind::Trigger, u"trigger", u"triggers"},
    {SearchKind::Synonym, u"synonym", u"synonyms"},
    {SearchKind::Sequence, u"sequence", u"sequences"},
    {SearchKind::Type, u"type", u"types"},
}};

}

QStringList SearchReport::Lines(const SearchResult& result)
{
    QStringList lines;
    qint64 searched = 0;
    for (const DatabaseSearch& database : result.Databases) {
        const QString head = database.Target.Database() + QStringLiteral(" on ") + database.Target.Server()
            + QStringLiteral(": ");
        if (database.Error) {
            lines.append(head + QStringLiteral("could not be searched. ") + *database.Error);
            continue;
        }
        ++searched;
        lines.append(head + Count(database.Matches.size(), QStringLiteral("match"), QStringLiteral("matches"))
                     + QStringLiteral(" in ") + Count(database.Objects, QStringLiteral("object"), QStringLiteral("objects")));
        for (const SearchMatch& match : database.Matches)
            lines.append(QStringLiteral("  ") + Line(match));
        for (const QString& note : database.Notes)
            lines.append(QStringLiteral("  Note: ") + note);
    }
    QString summary = Count(result.Matches(), QStringLiteral("match"), QStringLiteral("matches")) + QStringLiteral(" in ")
        + QLocale().toString(searched) + QStringLiteral(" of ")
        + Count(result.Databases.size(), QStringLiteral("database"), QStringLiteral("databases")) + QLatin1Char('.');
    if (result.Capped)
        summary += QStringLiteral(" There were more; search for something more exact to see them.");
    lines.append(summary);
    return lines;
}

QString SearchReport::Line(const SearchMatch& match)
{
    QString text = match.FullName() + QStringLiteral(" (") + Kind(match.Kind);
    if (match.Parent)
        text += QStringLiteral(" on ") + *match.Parent;
    text += QLatin1Char(')');
    switch (match.Place) {
    case SearchPlace::Name:
        return text + QStringLiteral(" name");
    case SearchPlace::Column:
        return text + QStringLiteral(" column ") + match.Column.value_or(QString());
    case SearchPlace::Code:
        break;
    }
    // Line numbers are plain digits, never grouped.
    return text + QStringLiteral(" line ") + QString::number(match.Line.value_or(0)) + QStringLiteral(": ") + match.Text;
}

QString SearchReport::Kind(SearchKind kind)
{
    for (const KindWords& words : Words) {
        if (words.Kind == kind)
            return QString::fromUtf16(words.One);
    }
    return QString::number(static_cast<int>(kind));
}

std::optional<SearchKind> SearchReport::ParseKind(const QString& word)
{
    const QString trimmed = word.trimmed();
    for (const KindWords& words : Words) {
        if (EqualsOrdinalIgnoreCase(trimmed, QStringView(words.One))
            || EqualsOrdinalIgnoreCase(trimmed, QStringView(words.Many)))
            return words.Kind;
    }
    return std::nullopt;
}

QString SearchReport::Count(qint64 count, const QString& one, const QString& many)
{
    return CountedWords(count, one, many);
}

}
