#pragma once

#include <QByteArray>

#include <cstdint>

namespace Quillfen::Tds {

// TDS packet types and the framing every message shares.
namespace Packet {

constexpr std::uint8_t SqlBatch = 0x01;
constexpr std::uint8_t Rpc = 0x03;
constexpr std::uint8_t TabularResult = 0x04;
constexpr std::uint8_t Attention = 0x06;
constexpr std::uint8_t Login7 = 0x10;
constexpr std::uint8_t FedAuthToken = 0x08;
constexpr std::uint8_t Sspi = 0x11;
constexpr std::uint8_t PreLogin = 0x12;

constexpr std::uint8_t EndOfMessage = 0x01;
constexpr int HeaderSize = 8;
// The smallest and largest packet sizes a login may ask for.
constexpr int MinSize = 512;
constexpr int MaxSize = 32767;

// Splits a message into packets of at most packetSize bytes, numbered from 1 (the
// number wraps at 255), the last one marked end-of-message.
QByteArray Frame(std::uint8_t type, const QByteArray& payload, int packetSize);

}

}
