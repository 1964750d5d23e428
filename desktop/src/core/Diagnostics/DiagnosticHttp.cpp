#include "core/Diagnostics/DiagnosticHttp.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include "foundation/HttpRequestError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include <chrono>
#include <cmath>

namespace Quillfen::Core::Diagnostics {

namespace {

const QString Area = QStringLiteral("Azure");

QString ElapsedMilliseconds(std::chrono::steady_clock::time_point started)
{
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
    return QString::number(static_cast<qint64>(std::llround(elapsed.count())));
}

}

QString DiagnosticHttp::PlaceOf(const Http::HttpClient& client, const QString& address)
{
    const std::optional<QUrl> url = client.Resolve(address);
    if (!url || url->isRelative()) {
        const qsizetype question = address.indexOf(QLatin1Char('?'));
        return question < 0 ? address : address.left(question);
    }
    QString host = url->host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString path = url->path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return host + path;
}

Http::HttpResponse DiagnosticHttp::Send(const Http::HttpClient& client, const Http::HttpRequest& request, std::stop_token stop)
{
    const auto started = std::chrono::steady_clock::now();
    const QString what = QString::fromLatin1(request.Method()) + QLatin1Char(' ') + PlaceOf(client, request.Address());
    try {
        Http::HttpResponse response = client.Send(request, Http::HttpCompletion::ContentRead, stop);
        DiagnosticLog::Write(Area, what + QLatin1Char(' ') + QString::number(response.StatusCode()) + QStringLiteral(" in ")
                                       + ElapsedMilliseconds(started) + QStringLiteral(" ms"));
        return response;
    } catch (const HttpRequestError& error) {
        DiagnosticLog::Error(Area, what + QStringLiteral(" after ") + ElapsedMilliseconds(started) + QStringLiteral(" ms"),
                             std::current_exception());
        throw;
    } catch (const OperationCanceled&) {
        // Only the client's own time-out is worth a line; the caller's stop is not.
        if (!stop.stop_requested())
            DiagnosticLog::Error(Area, what + QStringLiteral(" after ") + ElapsedMilliseconds(started) + QStringLiteral(" ms"),
                                 std::current_exception());
        throw;
    }
}

QFuture<Http::HttpResponse> DiagnosticHttp::SendAsync(Http::HttpClient client, Http::HttpRequest request, std::stop_token stop)
{
    return Core::RunOnPool([client = std::move(client), request = std::move(request), stop]() {
        return Send(client, request, stop);
    });
}

}
