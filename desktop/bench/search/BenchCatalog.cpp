#include "BenchCatalog.h"

#include "matcher/TsqlGenerator.h"
#include "support/tds/ObjectCursor.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <random>

namespace Quillfen::Bench {

using Testing::Tds::FixtureColumn;
using Testing::Tds::FixtureDatabase;
using Testing::Tds::FixtureObject;

namespace {

// One table in five, as in a typical line-of-business database.
constexpr int TablesPerHundred = 20;

struct ColumnType {
    const char16_t* Name;
    int MaxLength;
};
constexpr std::array ColumnTypes = {ColumnType{u"int", 4},      ColumnType{u"bigint", 8},
                                    ColumnType{u"nvarchar", 200}, ColumnType{u"decimal", 9},
                                    ColumnType{u"datetime2", 8}, ColumnType{u"bit", 1}};

// "[sales].[GetOrder12]" or "dbo.fnOrderTotal13" into schema and name.
void SplitQualified(QStringView qualified, QString& schema, QString& name)
{
    const qsizetype dot = qualified.indexOf(u'.');
    auto bare = [](QStringView part) {
        QString text = part.toString();
        text.remove(u'[');
        text.remove(u']');
        return text;
    };
    schema = dot < 0 ? QStringLiteral("dbo") : bare(qualified.first(dot));
    name = bare(dot < 0 ? qualified : qualified.sliced(dot + 1));
}

// The object a generated definition creates, read from its first line:
// "CREATE <KIND> <schema>.<name> [(...)] [ON <schema>.<table>]".
bool DescribeFromHeader(const QString& code, FixtureObject& object)
{
    static const QString create = QStringLiteral("CREATE ");
    if (!code.startsWith(create))
        return false;
    const qsizetype end = code.indexOf(u'\r');
    const QStringView line = QStringView(code).first(end < 0 ? code.size() : end).sliced(create.size());
    const qsizetype kindEnd = line.indexOf(u' ');
    if (kindEnd < 0)
        return false;
    const QStringView kind = line.first(kindEnd);
    if (kind == u"PROCEDURE")
        object.Type = QStringLiteral("P");
    else if (kind == u"VIEW")
        object.Type = QStringLiteral("V");
    else if (kind == u"FUNCTION")
        object.Type = QStringLiteral("IF");
    else if (kind == u"TRIGGER")
        object.Type = QStringLiteral("TR");
    else
        return false;
    QStringView rest = line.sliced(kindEnd + 1);
    qsizetype nameEnd = 0;
    while (nameEnd < rest.size() && rest[nameEnd] != u' ' && rest[nameEnd] != u'(')
        ++nameEnd;
    SplitQualified(rest.first(nameEnd), object.Schema, object.Name);
    if (object.Type == u"TR") {
        const qsizetype on = rest.indexOf(u" ON ");
        if (on >= 0) {
            QString schema;
            QString table;
            SplitQualified(rest.sliced(on + 4), schema, table);
            object.ParentSchema = schema;
            object.ParentName = table;
            object.Events = QStringLiteral("INSERT,UPDATE");
        }
    }
    return !object.Name.isEmpty();
}

}

FixtureDatabase BenchCatalog::Build(const QString& name, int databaseId, CatalogSize size, std::uint32_t seed)
{
    FixtureDatabase database;
    database.Name = name;
    database.DatabaseId = databaseId;
    const QDateTime created(QDate(2024, 1, 1), QTime(0, 0));
    database.Created = created;

    TsqlGenerator generator(seed);
    std::mt19937 random(seed ^ 0x5eedu);
    const std::int64_t objects = std::max<std::int64_t>(size.Objects, 0);
    const std::int64_t tables = objects * TablesPerHundred / 100;
    const std::int64_t modules = objects - tables;
    database.Objects.reserve(objects);
    int objectId = 1000;

    for (std::int64_t t = 0; t < tables; ++t) {
        FixtureObject table;
        table.ObjectId = ++objectId;
        table.Name = generator.Table() + QString::number(t + 1);
        table.Type = QStringLiteral("U");
        table.Created = created;
        table.Modified = created;
        QSet<QString> seen;
        const int columns = 4 + int(random() % 13);
        for (int c = 0; c < columns * 4 && table.Columns.size() < columns; ++c) {
            QString column = c == 0 ? QStringLiteral("Id") : generator.Column();
            if (seen.contains(column))
                continue;
            seen.insert(column);
            const ColumnType& type = ColumnTypes[random() % ColumnTypes.size()];
            FixtureColumn fixture;
            fixture.Name = std::move(column);
            fixture.TypeName = QString::fromUtf16(type.Name);
            fixture.MaxLength = type.MaxLength;
            fixture.IsNullable = c != 0;
            fixture.IsIdentity = c == 0;
            table.Columns.append(std::move(fixture));
        }
        database.Objects.append(std::move(table));
    }

    // Each module takes a share of the code still to write, varied so that
    // short and long modules mix as they do in real databases.
    std::int64_t charactersLeft = std::max<std::int64_t>(size.CodeBytes, 0) / 2;
    std::uniform_real_distribution<double> spread(0.3, 1.7);
    for (std::int64_t m = 0; m < modules; ++m) {
        const std::int64_t modulesLeft = modules - m;
        std::int64_t target = modulesLeft == 1 ? charactersLeft
                                               : std::int64_t(double(charactersLeft) / double(modulesLeft) * spread(random));
        QString code = generator.Generate(std::max<std::int64_t>(target, 1));
        code.squeeze();
        charactersLeft -= code.size();
        FixtureObject module;
        module.ObjectId = ++objectId;
        module.Created = created;
        module.Modified = created;
        if (!DescribeFromHeader(code, module)) {
            module.Type = QStringLiteral("P");
            module.Name = QStringLiteral("Module%1").arg(m + 1);
        }
        module.Definition = std::move(code);
        database.Objects.append(std::move(module));
    }

    std::sort(database.Objects.begin(), database.Objects.end(), Testing::Tds::SortsBefore);
    return database;
}

CatalogFigures BenchCatalog::Measure(const FixtureDatabase& database)
{
    CatalogFigures figures;
    for (const FixtureObject& object : database.Objects) {
        ++figures.Objects;
        figures.TextBytes += 2 * (object.Schema.size() + object.Name.size() + object.Type.size());
        if (object.ParentName)
            figures.TextBytes += 2 * (object.ParentSchema.value_or(QString()).size() + 1 + object.ParentName->size());
        if (object.Definition) {
            figures.CodeBytes += 2 * object.Definition->size();
            figures.TextBytes += 2 * object.Definition->size();
        }
        for (const FixtureColumn& column : object.Columns)
            figures.TextBytes += 2 * (column.Name.size() + column.TypeName.size());
    }
    return figures;
}

}
