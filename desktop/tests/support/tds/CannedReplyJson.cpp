#include "support/tds/CannedReplyJson.h"

#include "foundation/JsonError.h"

#include <QRegularExpression>

namespace Quillfen::Testing::Tds {

using Json = nlohmann::ordered_json;

ColumnSpec ParseColumnType(const QString& name, const QString& type)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([a-z0-9]+)\\s*(?:\\(\\s*(max|\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto m = pattern.match(type);
    if (!m.hasMatch()) throw JsonError(QStringLiteral("Unknown column type: %1").arg(type));
    const QString base = m.captured(1).toLower();
    const QString first = m.captured(2).toLower();
    ColumnSpec c;
    c.Name = name;
    if (base == QLatin1String("int")) c.Type = SqlType::Int;
    else if (base == QLatin1String("bigint")) c.Type = SqlType::BigInt;
    else if (base == QLatin1String("smallint")) c.Type = SqlType::SmallInt;
    else if (base == QLatin1String("tinyint")) c.Type = SqlType::TinyInt;
    else if (base == QLatin1String("bit")) c.Type = SqlType::Bit;
    else if (base == QLatin1String("float")) c.Type = SqlType::Float;
    else if (base == QLatin1String("datetime")) c.Type = SqlType::DateTime;
    else if (base == QLatin1String("datetime2")) { c.Type = SqlType::DateTime2; c.Scale = first.isEmpty() ? 7 : first.toInt(); }
    else if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) {
        c.Type = SqlType::Decimal;
        c.Precision = first.isEmpty() ? 18 : first.toInt();
        c.Scale = m.captured(3).toInt();
    }
    else if (base == QLatin1String("uniqueidentifier")) c.Type = SqlType::UniqueIdentifier;
    else if (base == QLatin1String("nvarchar") && first == QLatin1String("max")) c.Type = SqlType::NVarCharMax;
    else if (base == QLatin1String("nvarchar")) { c.Type = SqlType::NVarChar; c.Length = first.isEmpty() ? 1 : first.toInt(); }
    else if (base == QLatin1String("varchar")) { c.Type = SqlType::VarChar; c.Length = first.isEmpty() ? 1 : first.toInt(); }
    else throw JsonError(QStringLiteral("Unknown column type: %1").arg(type));
    if ((c.Type == SqlType::Decimal && (c.Precision < 1 || c.Precision > 38 || c.Scale > c.Precision))
        || (c.Type == SqlType::DateTime2 && c.Scale > 7))
        throw JsonError(QStringLiteral("Column type out of range: %1").arg(type));
    return c;
}

namespace {

SqlValue Value(const ColumnSpec& c, const Json& j)
{
    if (j.is_null()) return Null();
    if (j.is_boolean()) return std::int64_t(j.get<bool>() ? 1 : 0);
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_float()) return j.get<double>();
    if (!j.is_string()) throw JsonError(QStringLiteral("A reply cell must be null, a number, true/false or text."));
    const QString text = QString::fromStdString(j.get<std::string>());
    switch (c.Type) {
    case SqlType::DateTime:
    case SqlType::DateTime2: {
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid()) throw JsonError(QStringLiteral("Not a date: %1").arg(text));
        return t;
    }
    case SqlType::UniqueIdentifier: {
        QUuid g(text);
        if (g.isNull() && !text.startsWith(QLatin1String("00000000"))) throw JsonError(QStringLiteral("Not a GUID: %1").arg(text));
        return g;
    }
    case SqlType::Decimal: return DecimalText{text};
    default: return text;
    }
}

}

QList<TextReply> ParseCannedReplies(const QByteArray& fixtureJson)
{
    QList<TextReply> replies;
    Json root;
    try {
        root = Json::parse(fixtureJson.begin(), fixtureJson.end());
        auto it = root.find("replies");
        if (it == root.end() || !it->is_array()) return replies;
        for (const auto& r : *it) {
            TextReply reply;
            reply.Text = QString::fromStdString(r.at("text").get<std::string>());
            ResultSet set;
            for (const auto& c : r.value("columns", Json::array()))
                set.Columns.append(ParseColumnType(QString::fromStdString(c.value("name", std::string())),
                                                   QString::fromStdString(c.at("type").get<std::string>())));
            for (const auto& row : r.value("rows", Json::array())) {
                SqlRow values;
                for (int i = 0; i < set.Columns.size() && i < int(row.size()); ++i) values.append(Value(set.Columns[i], row[i]));
                set.Rows.append(values);
            }
            if (auto e = r.find("error"); e != r.end() && e->is_object()) {
                ErrorAfterRows error;
                error.AfterRows = e->value("afterRows", std::int64_t(0));
                error.Message.Number = e->value("number", 50000);
                error.Message.Class = e->value("class", 16);
                error.Message.State = e->value("state", 1);
                error.Message.Text = QString::fromStdString(e->value("text", std::string("Error")));
                set.Error = error;
            }
            if (!set.Columns.isEmpty()) reply.Reply.ResultSets.append(set);
            replies.append(reply);
        }
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(QStringLiteral("The fixture's replies cannot be read: %1").arg(QString::fromUtf8(e.what())));
    }
    return replies;
}

}
