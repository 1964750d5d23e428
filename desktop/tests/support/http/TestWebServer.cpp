#include "support/http/TestWebServer.h"

#include "support/http/TestCertificates.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

namespace Quillfen::Testing::Http {

namespace {

// No test waits longer than this for a hanging answer, even if nobody stops it.
constexpr std::chrono::seconds LongestHang{60};

std::string RouteKey(const std::string& method, const std::string& path)
{
    return method + ' ' + path;
}

}

TestWebServer::TestWebServer(Scheme scheme)
    : scheme_(scheme)
{
    if (scheme == Scheme::Https) {
        const TestCertificates& files = LoopbackCertificates();
        server_ = std::make_unique<httplib::SSLServer>(files.CertificateFile.c_str(), files.KeyFile.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid())
        throw std::runtime_error("the test web server could not be set up");
    server_->set_keep_alive_timeout(2);
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); };
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    server_->Options(".*", serve);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("the test web server could not bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int attempt = 0; attempt < 500 && !server_->is_running(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TestWebServer::~TestWebServer()
{
    Stop();
}

void TestWebServer::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string TestWebServer::BaseUrl() const
{
    return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::string TestWebServer::Url(const std::string& pathAndQuery) const
{
    return BaseUrl() + pathAndQuery;
}

std::string TestWebServer::LocalhostUrl(const std::string& pathAndQuery) const
{
    return std::string(scheme_ == Scheme::Https ? "https" : "http") + "://localhost:" + std::to_string(port_) + pathAndQuery;
}

void TestWebServer::Answer(const std::string& method, const std::string& path, ScriptedAnswer answer)
{
    Answer(method, path, Handler([answer = std::move(answer)](const ReceivedRequest&) { return answer; }));
}

void TestWebServer::AnswerInTurn(const std::string& method, const std::string& path, std::vector<ScriptedAnswer> answers)
{
    if (answers.empty())
        throw std::invalid_argument("AnswerInTurn needs at least one answer");
    auto next = std::make_shared<std::size_t>(0);
    Answer(method, path, Handler([answers = std::move(answers), next](const ReceivedRequest&) {
        // Called under the server's lock, so the counter needs no lock of its own.
        const std::size_t index = std::min(*next, answers.size() - 1);
        ++*next;
        return answers[index];
    }));
}

void TestWebServer::Answer(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    routes_[RouteKey(method, path)] = std::move(handler);
}

std::vector<ReceivedRequest> TestWebServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<ReceivedRequest> TestWebServer::ReceivedOn(const std::string& path) const
{
    std::vector<ReceivedRequest> matching;
    for (ReceivedRequest& request : Received()) {
        if (request.Path == path)
            matching.push_back(std::move(request));
    }
    return matching;
}

bool TestWebServer::WaitUnlessStopping(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    return !stopping_.wait_for(lock, std::min<std::chrono::milliseconds>(duration, LongestHang), [this] { return stopped_; });
}

void TestWebServer::Serve(const httplib::Request& request, httplib::Response& response)
{
    ReceivedRequest received;
    received.Method = request.method;
    received.Path = request.path;
    if (const auto question = request.target.find('?'); question != std::string::npos)
        received.Query = request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers)
        received.Headers.emplace(name, value);
    received.Body = request.body;
    received.RemotePort = request.remote_port;

    ScriptedAnswer answer = ScriptedAnswer::Text(404, "");
    {
        std::lock_guard lock(mutex_);
        received_.push_back(received);
        if (const auto route = routes_.find(RouteKey(request.method, request.path)); route != routes_.end())
            answer = route->second(received);
    }

    if (answer.HangBeforeAnswer) {
        WaitUnlessStopping(LongestHang);
        response.status = 503;
        return;
    }
    if (answer.Delay.count() > 0 && !WaitUnlessStopping(answer.Delay)) {
        response.status = 503;
        return;
    }

    response.status = answer.Status;
    for (const auto& [name, value] : answer.Headers)
        response.set_header(name, value);

    const std::optional<std::size_t> cut = answer.CloseAfterBytes ? answer.CloseAfterBytes : answer.StallAfterBytes;
    if (!cut && !answer.Chunked) {
        response.set_content(answer.Body, answer.ContentType.c_str());
        return;
    }
    const bool stall = answer.StallAfterBytes.has_value();
    const std::size_t sendBytes = std::min(cut.value_or(answer.Body.size()), answer.Body.size());
    const bool cutShort = cut.has_value();
    auto provide = [this, body = answer.Body, sendBytes, stall, cutShort](std::size_t offset, httplib::DataSink& sink) {
        constexpr std::size_t Piece = 64 * 1024;
        if (offset < sendBytes) {
            sink.write(body.data() + offset, std::min(Piece, sendBytes - offset));
            return true;
        }
        if (!cutShort) {
            sink.done();
            return true;
        }
        if (stall)
            WaitUnlessStopping(LongestHang);
        return false; // closes the connection short of the whole body
    };
    if (answer.Chunked)
        response.set_chunked_content_provider(answer.ContentType.c_str(),
                                              [provide](std::size_t offset, httplib::DataSink& sink) { return provide(offset, sink); });
    else
        response.set_content_provider(answer.Body.size(), answer.ContentType.c_str(),
                                      [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
}

}
