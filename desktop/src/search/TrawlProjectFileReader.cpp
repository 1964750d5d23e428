#include "search/TrawlProjectFileReader.h"

#include "foundation/JsonLenientReader.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "search/TrawlProjectException.h"

#include <limits>

namespace Quillfen::Trawl {

namespace {

using Json = nlohmann::ordered_json;

class Reader {
public:
    Reader(const JsonLenientReader::Document& document, const QString& path) : document_(document), path_(path) {}

    std::optional<TrawlProjectFile> File()
    {
        const Json& root = document_.Value;
        if (root.is_null())
            return std::nullopt;
        if (!root.is_object())
            Mismatch(QStringLiteral("$"));
        TrawlProjectFile file;
        ForEachMember(root, QStringLiteral("$"), [&](const QString& key, const Json& value, const QString& at) {
            if (Is(key, u"databases"))
                file.Databases = Databases(value, at);
            else if (Is(key, u"text"))
                file.Text = Text(value, at);
            else if (Is(key, u"kinds"))
                file.Kinds = Kinds(value, at);
            else if (Is(key, u"names"))
                file.Names = Flag(value, at);
            else if (Is(key, u"columns"))
                file.Columns = Flag(value, at);
            else if (Is(key, u"code"))
                file.Code = Flag(value, at);
            else if (Is(key, u"matchCase"))
                file.MatchCase = Flag(value, at);
            else if (Is(key, u"wholeWord"))
                file.WholeWord = Flag(value, at);
            else if (Is(key, u"wildcards"))
                file.Wildcards = Flag(value, at);
            else if (Is(key, u"maxMatches"))
                file.MaxMatches = Int32(value, at);
        });
        return file;
    }

private:
    static bool Is(const QString& key, const char16_t* name) { return EqualsOrdinalIgnoreCase(key, QStringView(name)); }

    template <typename Visit>
    void ForEachMember(const Json& object, const QString& at, Visit&& visit)
    {
        for (auto member = object.begin(); member != object.end(); ++member) {
            const QString key = QString::fromStdString(member.key());
            visit(key, member.value(), JsonLenientReader::MemberPath(at, key));
        }
    }

    [[noreturn]] void Mismatch(const QString& at)
    {
        const JsonLenientReader::Position where = document_.Positions.value(at, {1, 1});
        throw TrawlProjectException(path_, QStringLiteral("not valid project JSON at ") + at + QLatin1Char('.'),
                                    where.Line, where.Column);
    }

    std::optional<QString> Text(const Json& value, const QString& at)
    {
        if (value.is_null())
            return std::nullopt;
        if (!value.is_string())
            Mismatch(at);
        return QString::fromStdString(value.get_ref<const std::string&>());
    }

    std::optional<bool> Flag(const Json& value, const QString& at)
    {
        if (value.is_null())
            return std::nullopt;
        if (!value.is_boolean())
            Mismatch(at);
        return value.get<bool>();
    }

    std::optional<qint32> Int32(const Json& value, const QString& at)
    {
        if (value.is_null())
            return std::nullopt;
        // Only a whole number that fits: no text, no fraction, no exponent.
        if (value.is_number_integer() && !value.is_number_unsigned()) {
            const std::int64_t number = value.get<std::int64_t>();
            if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max())
                return static_cast<qint32>(number);
        }
        Mismatch(at);
    }

    std::optional<QList<std::optional<QString>>> Kinds(const Json& value, const QString& at)
    {
        if (value.is_null())
            return std::nullopt;
        if (!value.is_array())
            Mismatch(at);
        QList<std::optional<QString>> kinds;
        for (std::size_t i = 0; i < value.size(); ++i)
            kinds.append(Text(value[i], JsonLenientReader::ElementPath(at, static_cast<qsizetype>(i))));
        return kinds;
    }

    std::optional<QList<std::optional<TrawlProjectDatabase>>> Databases(const Json& value, const QString& at)
    {
        if (value.is_null())
            return std::nullopt;
        if (!value.is_array())
            Mismatch(at);
        QList<std::optional<TrawlProjectDatabase>> databases;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const QString elementAt = JsonLenientReader::ElementPath(at, static_cast<qsizetype>(i));
            const Json& entry = value[i];
            if (entry.is_null()) {
                databases.append(std::nullopt);
                continue;
            }
            if (!entry.is_object())
                Mismatch(elementAt);
            TrawlProjectDatabase database;
            ForEachMember(entry, elementAt, [&](const QString& key, const Json& member, const QString& memberAt) {
                if (Is(key, u"server"))
                    database.Server = Text(member, memberAt);
                else if (Is(key, u"database"))
                    database.Database = Text(member, memberAt);
                else if (Is(key, u"signIn"))
                    database.SignIn = Text(member, memberAt);
                else if (Is(key, u"user"))
                    database.User = Text(member, memberAt);
                else if (Is(key, u"trustServerCertificate"))
                    database.TrustServerCertificate = Flag(member, memberAt);
            });
            databases.append(database);
        }
        return databases;
    }

    const JsonLenientReader::Document& document_;
    const QString& path_;
};

// The problem for a text that is not JSON from its very first character.
QString StartsWith(const QString& text)
{
    const QString start = text.trimmed().isEmpty() ? QString() : text.mid([&] {
        qsizetype i = 0;
        while (i < text.size() && text[i].isSpace())
            ++i;
        return i;
    }());
    const qsizetype lineEnd = start.indexOf(QLatin1Char('\n'));
    const QString first = (lineEnd < 0 ? start : start.left(lineEnd)).trimmed().left(40);
    return QStringLiteral("a project file is JSON that starts with {, but this one starts with \"") + first
        + QStringLiteral("\".");
}

}

std::optional<TrawlProjectFile> TrawlProjectFileReader::Read(const QString& text, const QString& path)
{
    JsonLenientReader::Document document;
    try {
        document = JsonLenientReader::Parse(text.toUtf8());
    } catch (const JsonLenientError& error) {
        if (error.Line() <= 1 && error.Column() <= 1)
            throw TrawlProjectException(path, StartsWith(text), 1, 1, std::current_exception());
        const QString at = error.Path().isEmpty() ? QStringLiteral("the start of the file") : error.Path();
        throw TrawlProjectException(path, QStringLiteral("not valid project JSON at ") + at + QLatin1Char('.'),
                                    error.Line(), error.Column(), std::current_exception());
    }
    try {
        return Reader(document, path).File();
    } catch (const TrawlProjectException& error) {
        if (error.Line().value_or(0) <= 1 && error.Column().value_or(0) <= 1)
            throw TrawlProjectException(path, StartsWith(text), 1, 1);
        throw;
    }
}

}
