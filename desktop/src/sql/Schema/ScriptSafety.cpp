#include "sql/Schema/ScriptSafety.h"

#include "sql/Schema/TableScript.h"

namespace Quillfen::Sql::Schema {

QString ScriptSafety::CommentText(const QString& text)
{
    QString result = text;
    for (QChar& unit : result) {
        switch (unit.unicode()) {
        case u'\r':
        case u'\n':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            unit = u' ';
            break;
        default:
            break;
        }
    }
    return result;
}

QString ScriptSafety::TypeText(const QString& type)
{
    const qsizetype dot = type.indexOf(u'.');
    if (dot < 0)
        return type;
    const QString schema = type.left(dot);
    const QString name = type.mid(dot + 1);
    if (IsRegularIdentifier(schema) && IsRegularIdentifier(name))
        return type;
    return TableScript::QuoteName(schema, name);
}

bool ScriptSafety::IsRegularIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    if (!(first.isLetter() || first == u'_'))
        return false;
    for (const QChar unit : name) {
        if (unit.isLetter() || unit.isDigit() || unit == u'_' || unit == u'@' || unit == u'#' || unit == u'$')
            continue;
        return false;
    }
    return true;
}

}
