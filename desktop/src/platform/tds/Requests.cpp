#include "platform/tds/Requests.h"

#include "foundation/ArgumentError.h"

namespace Quillfen::Tds::Requests {

namespace {

constexpr std::uint16_t ExecuteSqlProcId = 10;
constexpr qsizetype ShortTextLimit = 4000;

void AppendU16(QByteArray& out, std::uint32_t value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void AppendU32(QByteArray& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void AppendU64(QByteArray& out, std::uint64_t value)
{
    AppendU32(out, std::uint32_t(value & 0xFFFFFFFF));
    AppendU32(out, std::uint32_t(value >> 32));
}

void AppendUtf16(QByteArray& out, const QString& text)
{
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

bool IsPlainIdentifier(const QString& name)
{
    if (name.size() < 2 || name.size() > 128 || name[0] != u'@')
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool first = i == 1;
        const bool ok = c.isLetter() || c == u'_' || (!first && (c.isDigit() || c == u'@' || c == u'#' || c == u'$'));
        if (!ok)
            return false;
    }
    return true;
}

}

QByteArray AllHeaders(std::uint64_t transactionDescriptor, std::uint32_t outstandingRequests)
{
    QByteArray out;
    AppendU32(out, 22);  // total length
    AppendU32(out, 18);  // this header's length
    AppendU16(out, 2);   // transaction descriptor header
    AppendU64(out, transactionDescriptor);
    AppendU32(out, outstandingRequests);
    return out;
}

QByteArray SqlBatch(const QString& sql, std::uint64_t transactionDescriptor, std::uint32_t outstandingRequests)
{
    QByteArray out = AllHeaders(transactionDescriptor, outstandingRequests);
    AppendUtf16(out, sql);
    return out;
}

QByteArray Rpc(const std::variant<QString, std::uint16_t>& procedure, std::uint16_t options,
               const QList<RpcParameter>& parameters, std::uint64_t transactionDescriptor,
               std::uint32_t outstandingRequests)
{
    QByteArray out = AllHeaders(transactionDescriptor, outstandingRequests);
    if (const auto* id = std::get_if<std::uint16_t>(&procedure)) {
        AppendU16(out, 0xFFFF);
        AppendU16(out, *id);
    } else {
        const QString& name = std::get<QString>(procedure);
        AppendU16(out, std::uint32_t(name.size()));
        AppendUtf16(out, name);
    }
    AppendU16(out, options);
    for (const RpcParameter& parameter : parameters) {
        out.append(char(parameter.Name.size()));
        AppendUtf16(out, parameter.Name);
        out.append(char(parameter.Status));
        out.append(parameter.TypeAndValue);
    }
    return out;
}

QString NVarCharDeclaration(const std::optional<QString>& value)
{
    return value && value->size() > ShortTextLimit ? QStringLiteral("nvarchar(max)") : QStringLiteral("nvarchar(4000)");
}

QByteArray NVarCharValue(const std::optional<QString>& value, const Collation& collation)
{
    QByteArray out;
    out.append(char(0xE7));
    const bool plp = value && value->size() > ShortTextLimit;
    AppendU16(out, plp ? 0xFFFF : ShortTextLimit * 2);
    AppendU32(out, collation.Info);
    out.append(char(collation.SortId));
    if (!plp) {
        if (!value)
            AppendU16(out, 0xFFFF);
        else {
            AppendU16(out, std::uint32_t(value->size() * 2));
            AppendUtf16(out, *value);
        }
        return out;
    }
    const std::uint64_t bytes = std::uint64_t(value->size()) * 2;
    AppendU64(out, bytes);
    AppendU32(out, std::uint32_t(bytes));
    AppendUtf16(out, *value);
    AppendU32(out, 0);  // the last chunk
    return out;
}

QByteArray ExecuteSql(const QString& sql, const QList<Parameter>& parameters, const Collation& collation,
                      std::uint64_t transactionDescriptor)
{
    QStringList declarations;
    for (const Parameter& parameter : parameters) {
        if (!IsPlainIdentifier(parameter.Name))
            throw ArgumentError(QStringLiteral("A parameter name must be \"@\" followed by a plain identifier."),
                                QStringLiteral("parameters"));
        declarations.append(parameter.Name + u' ' + NVarCharDeclaration(parameter.Value));
    }
    QList<RpcParameter> rpc;
    // The statement's text always travels as nvarchar(max) so that no length limit applies.
    QByteArray statement;
    {
        QByteArray typed;
        typed.append(char(0xE7));
        AppendU16(typed, 0xFFFF);
        AppendU32(typed, collation.Info);
        typed.append(char(collation.SortId));
        const std::uint64_t bytes = std::uint64_t(sql.size()) * 2;
        AppendU64(typed, bytes);
        if (bytes > 0) {
            AppendU32(typed, std::uint32_t(bytes));
            AppendUtf16(typed, sql);
        }
        AppendU32(typed, 0);
        statement = typed;
    }
    rpc.append(RpcParameter{QString(), 0, statement});
    if (!parameters.isEmpty()) {
        rpc.append(RpcParameter{QString(), 0, NVarCharValue(declarations.join(u','), collation)});
        for (const Parameter& parameter : parameters)
            rpc.append(RpcParameter{parameter.Name, 0, NVarCharValue(parameter.Value, collation)});
    }
    return Rpc(std::uint16_t(ExecuteSqlProcId), 0, rpc, transactionDescriptor);
}

}
