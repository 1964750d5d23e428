#pragma once

#include "platform/tds/Collation.h"
#include "platform/tds/Connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <variant>

namespace Quillfen::Tds {

// The payloads of the client's requests.
namespace Requests {

// ALL_HEADERS with the transaction descriptor header: every batch and RPC carries
// it. Without MARS the one outstanding request is the one being sent.
QByteArray AllHeaders(std::uint64_t transactionDescriptor, std::uint32_t outstandingRequests = 1);

QByteArray SqlBatch(const QString& sql, std::uint64_t transactionDescriptor, std::uint32_t outstandingRequests = 1);

struct RpcParameter {
    QString Name;            // with its "@", or empty
    std::uint8_t Status = 0;
    QByteArray TypeAndValue;  // TYPE_INFO followed by the value
};

// An RPC call of a procedure by name or by its well-known id.
QByteArray Rpc(const std::variant<QString, std::uint16_t>& procedure, std::uint16_t options,
               const QList<RpcParameter>& parameters, std::uint64_t transactionDescriptor,
               std::uint32_t outstandingRequests = 1);

// sp_executesql (id 10) with the statement, the declaration of the parameters and
// their values, all nvarchar. Raises ArgumentError for a parameter name that is not
// a plain identifier, since names go into the declaration text.
QByteArray ExecuteSql(const QString& sql, const QList<Parameter>& parameters, const Collation& collation,
                      std::uint64_t transactionDescriptor);

// An nvarchar TYPE_INFO and value: nvarchar(4000) for short text, nvarchar(max)
// (PLP) for longer; null when the value is unset.
QByteArray NVarCharValue(const std::optional<QString>& value, const Collation& collation);
// The declared type that matches NVarCharValue's choice.
QString NVarCharDeclaration(const std::optional<QString>& value);

}

}
