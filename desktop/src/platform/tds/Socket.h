#pragma once

#include "platform/tds/Deadline.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stop_token>

struct sockaddr;

namespace Quillfen::Tds {

// A non-blocking TCP or UDP socket whose waits end at a deadline or, within
// milliseconds, at a stop: each wait polls the socket beside an eventfd that a stop
// callback signals. A stop raises OperationCanceled; a deadline raises TimeoutError;
// a network failure raises a SqlServerError.
class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects to one address (TCP).
    void Connect(const sockaddr* address, unsigned length, Deadline deadline, std::stop_token stop);
    // Opens a UDP socket of the address's family and makes it "connected" to it.
    void OpenDatagram(const sockaddr* address, unsigned length);

    void WriteAll(const std::uint8_t* data, std::size_t size, Deadline deadline, std::stop_token stop);
    // Reads at least one byte; raises when the peer closed the connection.
    std::size_t ReadSome(std::uint8_t* data, std::size_t capacity, Deadline deadline, std::stop_token stop);
    // One datagram, or nothing when the deadline passes (no error).
    std::size_t ReceiveDatagram(std::uint8_t* data, std::size_t capacity, Deadline deadline, std::stop_token stop);

    bool IsOpen() const { return fd_ >= 0; }
    void Close();

private:
    // Waits until the socket is ready for the events; false when the deadline passed.
    bool Wait(short events, Deadline deadline, const std::stop_token& stop);

    int fd_ = -1;
    int wake_ = -1;
};

}
