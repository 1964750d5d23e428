#include "sql/Schema/SqlTypeNames.h"

#include <initializer_list>

namespace Quillfen::Sql::Schema {

namespace {

bool IsOneOf(const QString& name, std::initializer_list<const char16_t*> group)
{
    for (const char16_t* member : group)
        if (name == QStringView(member))
            return true;
    return false;
}

QString Length(qint16 length)
{
    return length == -1 ? QStringLiteral("max") : QString::number(length);
}

}

QString SqlTypeNames::Format(const QString& typeName, const QString& schema, bool isUserDefined, qint16 maxLength,
                             quint8 precision, quint8 scale)
{
    if (isUserDefined)
        return schema + u'.' + typeName;
    if (IsOneOf(typeName, {u"nvarchar", u"nchar"}))
        return typeName + u'(' + (maxLength == -1 ? QStringLiteral("max") : QString::number(maxLength / 2)) + u')';
    if (IsOneOf(typeName, {u"varchar", u"char", u"varbinary", u"binary"}))
        return typeName + u'(' + Length(maxLength) + u')';
    if (IsOneOf(typeName, {u"decimal", u"numeric"}))
        return typeName + u'(' + QString::number(precision) + u',' + QString::number(scale) + u')';
    if (IsOneOf(typeName, {u"datetime2", u"time", u"datetimeoffset"}))
        return typeName + u'(' + QString::number(scale) + u')';
    return typeName;
}

}
