#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace Quillfen::Testing::Http {

// A TCP server on 127.0.0.1 and a free port that answers every connection with the
// same bytes, exactly as given, and then closes it: for status lines and broken
// answers that a real web server would never send.
class RawAnswerServer {
public:
    explicit RawAnswerServer(std::string answer);
    ~RawAnswerServer();
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    // How many connections were answered.
    int Answered() const { return answered_; }

private:
    void Run();

    std::string answer_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> answered_ = 0;
    std::thread thread_;
};

}
