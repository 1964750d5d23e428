#pragma once

#include "core/Updates/UpdateCheckResult.h"

#include "platform/http/HttpClient.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace Quillfen::Core::Updates {

// Asks the maker's update manifest whether a newer release is out. Every network
// failure or unreadable answer comes back as a failed UpdateCheckResult with a
// sentence for the user; only the caller's stop ends a check with an error.
// Keeps no state that a check changes, so checks may overlap.
class UpdateClient {
public:
    // Without a client, the process's shared update client (30-second time-out);
    // without an address, "QUILLFEN_UPDATE_URL" when set (even empty), else the
    // built-in manifest address; without a version, RunningVersion(). Raises
    // AddressOf's ArgumentError before any request is made.
    explicit UpdateClient(std::optional<Http::HttpClient> client = std::nullopt,
                          std::optional<QString> manifestAddress = std::nullopt,
                          std::optional<QString> runningVersion = std::nullopt);

    UpdateCheckResult Check(std::stop_token stop) const;
    QFuture<UpdateCheckResult> CheckAsync(std::stop_token stop) const;

    const QUrl& ManifestAddress() const { return address_; }
    const QString& Running() const { return running_; }

    // The build's version without build metadata (from the first "+"), or
    // "unknown" when blank.
    static QString RunningVersion();
    // The manifest address a text stands for: an absolute https address, or http
    // on a loopback host. Anything else raises ArgumentError naming the variable.
    static QUrl AddressOf(const QString& text);
    // The failed result and its sentence for a reason word, "network" or "answer".
    UpdateCheckResult Fail(const QString& reason) const;
    static QString Describe(const QString& reason);

    // No manifest longer than this is read.
    static constexpr qint64 MaxManifestBytes = 1024 * 1024;

private:
    UpdateCheckResult Read(const QByteArray& body) const;

    Http::HttpClient client_;
    QUrl address_;
    QString running_;
};

}
