#include "sql/Schema/SchemaBatches.h"

#include "foundation/InvalidOperationError.h"
#include "foundation/LineSplitter.h"

#include <QFile>

namespace Quillfen::Sql::Schema {

namespace {

QString Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InvalidOperationError(QStringLiteral("The built-in query %1 is missing.").arg(path));
    return SchemaBatches::Frame(QString::fromUtf8(file.readAll()));
}

}

QString SchemaBatches::Frame(const QString& stored)
{
    QStringList lines = SplitLines(stored);
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

const QString& SchemaBatches::Catalog()
{
    static const QString text = Load(QStringLiteral(":/quillfen/sql/schema/CatalogBatch.sql"));
    return text;
}

const QString& SchemaBatches::Server()
{
    static const QString text = Load(QStringLiteral(":/quillfen/sql/schema/ServerBatch.sql"));
    return text;
}

}
