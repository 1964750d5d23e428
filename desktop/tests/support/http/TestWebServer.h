#pragma once

#include "support/http/ReceivedRequest.h"
#include "support/http/ScriptedAnswer.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace Quillfen::Testing::Http {

// The server speaks std::string; the clients under test take QString.
inline QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A web server on 127.0.0.1 and a free port, for one test. Each route (method and
// path) answers from a script; a request to a route without one gets 404. Every
// request is recorded. With Tls, it serves https with a certificate from
// LoopbackCertificates(), whose CA file a client must trust.
class TestWebServer {
public:
    enum class Scheme { Http, Https };
    using Handler = std::function<ScriptedAnswer(const ReceivedRequest&)>;

    explicit TestWebServer(Scheme scheme = Scheme::Http);
    ~TestWebServer();
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" or "https://...", without a closing slash.
    std::string BaseUrl() const;
    // The base followed by the path (which starts with "/").
    std::string Url(const std::string& pathAndQuery) const;
    // The same on the name "localhost" (which the certificate also names).
    std::string LocalhostUrl(const std::string& pathAndQuery) const;

    // Every request to the route gets this answer.
    void Answer(const std::string& method, const std::string& path, ScriptedAnswer answer);
    // Each request to the route gets the next answer; the last one repeats.
    void AnswerInTurn(const std::string& method, const std::string& path, std::vector<ScriptedAnswer> answers);
    // Each request to the route gets what the handler makes of it.
    void Answer(const std::string& method, const std::string& path, Handler handler);

    std::vector<ReceivedRequest> Received() const;
    std::vector<ReceivedRequest> ReceivedOn(const std::string& path) const;

    // Ends every hanging or stalled answer and stops listening.
    void Stop();

private:
    void Serve(const httplib::Request& request, httplib::Response& response);
    // Sleeps for the duration, or until the server stops; false when it stopped.
    bool WaitUnlessStopping(std::chrono::milliseconds duration);

    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::string, Handler> routes_;
    std::vector<ReceivedRequest> received_;
};

}
