#pragma once

#include "platform/http/HttpClient.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <QFuture>
#include <QString>

#include <stop_token>

namespace Quillfen::Core::Diagnostics {

// Sends a request to a cloud service through the caller's client, reads the whole
// response and writes one "Azure" line: the method, the host and path (never the
// query), the status and the time taken. A failed send gets an error line when it
// is the client's failure or its own time-out, and is raised unchanged; a stop by
// the caller passes with no line.
class DiagnosticHttp {
public:
    DiagnosticHttp() = delete;

    static Http::HttpResponse Send(const Http::HttpClient& client, const Http::HttpRequest& request, std::stop_token stop);
    static QFuture<Http::HttpResponse> SendAsync(Http::HttpClient client, Http::HttpRequest request, std::stop_token stop);

    // Where a request goes, as the log shows it: the host followed by the escaped
    // path of the resolved address, or a relative address up to its "?".
    static QString PlaceOf(const Http::HttpClient& client, const QString& address);
};

}
