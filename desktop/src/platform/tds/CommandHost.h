#pragma once

#include "platform/tds/Deadline.h"

#include <cstdint>
#include <stop_token>
#include <vector>

namespace Quillfen::Tds {

class TokenReader;
class TdsDataReader;

// What a reader needs of the connection that runs its command.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    // Appends the next packet of the reply; false when it ended the message.
    virtual bool ReadReplyPacket(std::vector<std::uint8_t>& out, Deadline deadline, const std::stop_token& stop) = 0;
    // Asks the server to stop the running command, without waiting for it.
    virtual void CancelRunningCommand() = 0;
    virtual void ApplyEnvChange(const TokenReader& tokens) = 0;
    // The wire is in an unknown state: close it.
    virtual void MarkBroken() = 0;
    virtual bool IsUsable() const = 0;
    virtual void ReaderDone(TdsDataReader* reader) = 0;
};

}
