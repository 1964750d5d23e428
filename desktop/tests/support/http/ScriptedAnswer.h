#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Quillfen::Testing::Http {

// How a test web server answers one request.
struct ScriptedAnswer {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string ContentType = "text/plain";

    // Waits this long before answering (ends early when the server stops).
    std::chrono::milliseconds Delay{0};
    // Never answers: holds the request until the server stops.
    bool HangBeforeAnswer = false;
    // Declares the whole body's length, sends only this many bytes, then closes the
    // connection.
    std::optional<std::size_t> CloseAfterBytes;
    // Declares the whole body's length, sends this many bytes, then goes silent
    // until the server stops.
    std::optional<std::size_t> StallAfterBytes;
    // Sends the body in chunks with no declared length.
    bool Chunked = false;

    static ScriptedAnswer Text(int status, std::string body)
    {
        ScriptedAnswer answer;
        answer.Status = status;
        answer.Body = std::move(body);
        return answer;
    }
    static ScriptedAnswer Json(int status, std::string body)
    {
        ScriptedAnswer answer = Text(status, std::move(body));
        answer.ContentType = "application/json";
        return answer;
    }
    static ScriptedAnswer Redirect(int status, std::string location)
    {
        ScriptedAnswer answer;
        answer.Status = status;
        answer.Headers.emplace_back("Location", std::move(location));
        return answer;
    }
    ScriptedAnswer&& WithHeader(std::string name, std::string value) &&
    {
        Headers.emplace_back(std::move(name), std::move(value));
        return std::move(*this);
    }
};

}
