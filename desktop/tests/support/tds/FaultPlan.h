#pragma once

#include <chrono>
#include <cstdint>

namespace Quillfen::Testing::Tds {

enum class FaultKind {
    None,
    // Send nothing (no reply, or no more rows) until ATTENTION arrives or
    // StallFor passes; then answer ATTENTION with DONE(attention), or go on.
    Stall,
    // Close the socket without a word after AfterRows rows (or before any
    // reply when AfterRows is 0 and the fault is at the start).
    DropConnection,
    // Send an unknown token byte and garbage after AfterRows rows, then stop
    // answering the request (the connection stays open).
    MalformedToken,
    // Send a COLMETADATA whose declared length runs past the end of the
    // message, then end the message.
    TruncatedToken,
    // Stream every packet with Delay between packets.
    SlowStreaming,
};

// A fault the server acts out while answering a request (or a login, for the
// login faults of ServerOptions). AfterRows counts rows across the reply.
struct FaultPlan {
    FaultKind Kind = FaultKind::None;
    std::int64_t AfterRows = 0;
    std::chrono::milliseconds StallFor{10000};
    std::chrono::milliseconds Delay{20};
};

// Where in the connection's life a login-time fault strikes.
enum class LoginFault {
    None,
    DropAfterPrelogin,     // close after reading PRELOGIN, before answering
    StallPrelogin,         // read PRELOGIN and never answer (bounded by the server's stop)
    DropAfterHandshake,    // close right after the TLS handshake
    StallLogin,            // read LOGIN7 and never answer
    MalformedLoginReply,   // answer LOGIN7 with garbage tokens
};

}
