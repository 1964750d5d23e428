#pragma once

#include "support/tds/ReplyStream.h"
#include "support/tds/ServerMessage.h"
#include "support/tds/SqlValue.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace Quillfen::Testing::Tds {

enum DoneStatus : std::uint16_t {
    DoneFinal = 0x00,
    DoneMore = 0x01,
    DoneError = 0x02,
    DoneCount = 0x10,
    DoneAttention = 0x20,
};

enum DoneToken : std::uint8_t { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };

// Builds the server's tokens byte for byte.
namespace Tokens {
QByteArray ColMetadata(const QList<ColumnSpec>& columns);
QByteArray DoneOf(std::uint8_t token, std::uint16_t status, std::uint16_t command, std::uint64_t rows);
QByteArray Message(const ServerMessage& message, const QString& serverName);
QByteArray EnvChange(std::uint8_t type, const QString& newValue, const QString& oldValue);
QByteArray CollationChange(const WireCollation& collation);
QByteArray RoutingChange(const QString& host, std::uint16_t port);
QByteArray LoginAck(std::uint32_t tdsVersion, const QString& programName, const QString& version);
QByteArray ReturnStatus(std::int32_t status);
QByteArray FeatureExtAck(const QByteArray& features);
// An integrated sign-in's token for the client; at most 64 KiB - 1, as the
// token's length field allows.
QByteArray Sspi(const QByteArray& token);
// Writes one ROW token; nvarchar(max) values go in chunks of plpChunk bytes.
void Row(ReplyStream& out, const QList<ColumnSpec>& columns, const SqlRow& row, int plpChunk);
}

}
