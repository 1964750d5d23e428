#include "core/Updates/UpdateClient.h"

#include "core/Diagnostics/DiagnosticLog.h"
#include "core/Updates/ReleaseVersion.h"
#include "core/Updates/UpdateAnswer.h"

#include "platform/http/ResponseTooLargeError.h"

#include "foundation/ArgumentError.h"
#include "foundation/HttpRequestError.h"
#include "foundation/IoPool.h"
#include "foundation/OperationCanceled.h"

#include "BuildSettings.h"

#include <QRegularExpression>
#include <QStringList>

namespace Quillfen::Core::Updates {

namespace {

const QString Area = QStringLiteral("Update");
const QString VariableName = QStringLiteral("QUILLFEN_UPDATE_URL");

const Http::HttpClient& SharedClient()
{
    // One per process and never torn down, so a check still running at exit never
    // finds its client gone.
    static const Http::HttpClient* client = [] {
        Http::HttpClientOptions options;
        options.Timeout = std::chrono::seconds(30);
        options.MaxResponseContentBytes = UpdateClient::MaxManifestBytes;
        return new Http::HttpClient(options);
    }();
    return *client;
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("loopback"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    // Only a true dotted IPv4 address: "127.999.0.1" would be a DNS name.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.size() > 3 || value < 0 || value > 255 || !part.front().isDigit())
            return false;
    }
    return true;
}

std::optional<QDate> ReadDate(const std::optional<QString>& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!text || !shape.match(*text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}

UpdateClient::UpdateClient(std::optional<Http::HttpClient> client, std::optional<QString> manifestAddress,
                           std::optional<QString> runningVersion)
    : client_(client ? *client : SharedClient())
{
    QString address;
    if (manifestAddress)
        address = *manifestAddress;
    else if (qEnvironmentVariableIsSet(VariableName.toLatin1().constData()))
        address = qEnvironmentVariable(VariableName.toLatin1().constData());
    else
        address = QString::fromUtf8(BuildSettings::UpdateManifest);
    address_ = AddressOf(address);
    running_ = runningVersion ? *runningVersion : RunningVersion();
}

QString UpdateClient::RunningVersion()
{
    QString version = QString::fromUtf8(BuildSettings::Version);
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        version.truncate(plus);
    return version.trimmed().isEmpty() ? QStringLiteral("unknown") : version;
}

QUrl UpdateClient::AddressOf(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool fits = url.isValid() && !url.isRelative() && !url.host().isEmpty()
                      && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && IsLoopbackHost(url.host())));
    if (!fits)
        throw ArgumentError(VariableName + QStringLiteral(" must be an https:// address, such as ")
                                + QString::fromUtf8(BuildSettings::UpdateManifest) + QStringLiteral("."),
                            QStringLiteral("address"));
    return url;
}

QString UpdateClient::Describe(const QString& reason)
{
    // The maker's host, even when the manifest address was replaced: the user is
    // sent to the maker's download page either way.
    const QString host = QUrl(QString::fromUtf8(BuildSettings::UpdateManifest)).host();
    const QString page = QString::fromUtf8(BuildSettings::DownloadPage);
    if (reason == QLatin1String("network"))
        return host + QStringLiteral(" could not be reached. Check the connection, or see ") + page + QStringLiteral(" in a browser.");
    if (reason == QLatin1String("answer"))
        return host + QStringLiteral(" gave an answer Quillfen could not read. See ") + page + QStringLiteral(" in a browser.");
    throw ArgumentError(QStringLiteral("The reason must be \"network\" or \"answer\"."), QStringLiteral("reason"));
}

UpdateCheckResult UpdateClient::Fail(const QString& reason) const
{
    return UpdateCheckResult{false, running_, std::nullopt, std::nullopt, std::nullopt, false, Describe(reason)};
}

UpdateCheckResult UpdateClient::Check(std::stop_token stop) const
{
    using Diagnostics::DiagnosticLog;
    Http::HttpRequest request = Http::HttpRequest::Get(QString::fromUtf8(address_.toEncoded()));
    request.SetHeader("Accept", "application/json");

    Http::HttpResponse response;
    QByteArray body;
    try {
        response = client_.Send(request, Http::HttpCompletion::HeadersRead, stop);
        body = response.ReadContent(stop, MaxManifestBytes);
    } catch (const Http::ResponseTooLargeError& error) {
        // The host answered, but with more than any manifest holds.
        DiagnosticLog::Write(Area, QStringLiteral("GET version.json ") + QString::number(error.Status()));
        return Fail(QStringLiteral("answer"));
    } catch (const HttpRequestError& error) {
        DiagnosticLog::Write(Area, QStringLiteral("GET version.json failed: ") + error.TypeName());
        return Fail(QStringLiteral("network"));
    } catch (const OperationCanceled& error) {
        if (stop.stop_requested())
            throw;
        // The client's own time-out.
        DiagnosticLog::Write(Area, QStringLiteral("GET version.json failed: ") + error.TypeName());
        return Fail(QStringLiteral("network"));
    }

    DiagnosticLog::Write(Area, QStringLiteral("GET version.json ") + QString::number(response.StatusCode()));
    if (!response.IsSuccessStatusCode())
        return Fail(QStringLiteral("answer"));
    return Read(body);
}

UpdateCheckResult UpdateClient::Read(const QByteArray& body) const
{
    const std::optional<UpdateAnswer> answer = UpdateAnswer::Read(body);
    if (!answer || !answer->Version)
        return Fail(QStringLiteral("answer"));
    const std::optional<ReleaseVersion> latest = ReleaseVersion::Parse(*answer->Version);
    if (!latest)
        return Fail(QStringLiteral("answer"));
    const std::optional<ReleaseVersion> running = ReleaseVersion::Parse(running_);
    const bool isNewer = running && *running < *latest;
    return UpdateCheckResult{true, running_, answer->Version, ReadDate(answer->Date), answer->Downloads, isNewer, std::nullopt};
}

QFuture<UpdateCheckResult> UpdateClient::CheckAsync(std::stop_token stop) const
{
    return Core::RunOnPool([self = *this, stop]() { return self.Check(stop); });
}

}
