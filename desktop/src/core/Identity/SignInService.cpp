#include "core/Identity/SignInService.h"

#include "core/Diagnostics/DiagnosticCredential.h"
#include "core/Diagnostics/DiagnosticLog.h"
#include "core/Identity/EntraTokenCredential.h"
#include "core/Identity/SecureStoreUnavailableException.h"
#include "core/Identity/SignInRequiredException.h"

#include "foundation/FileReplace.h"
#include "foundation/IoError.h"
#include "foundation/JsonError.h"
#include "foundation/OperationCanceled.h"
#include "platform/entra/AuthenticationFailedError.h"
#include "platform/entra/AzureCliCredential.h"
#include "platform/entra/BrowserCredential.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quillfen::Core::Identity {

namespace {

const QString Area = QStringLiteral("SignIn");
const QString BrowserRoute = QStringLiteral("the browser sign-in");
const QString CliRoute = QStringLiteral("az login");

[[noreturn]] void ThrowIo(const QString& doing, const QString& path, int error)
{
    throw IoError(QStringLiteral("Could not %1 %2: %3.").arg(doing, path, QString::fromLocal8Bit(std::strerror(error))));
}

bool IsBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

SignInAccount AccountOf(const Entra::AuthenticationRecord& record)
{
    return {record.Username.value_or(QString()), record.TenantId};
}

// Writes all bytes to the descriptor; gives 0 or the errno of the failure.
int WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        data += written;
        left -= written;
    }
    return 0;
}

}

SignInService::SignInService(QString recordPath, bool allowAutomaticSignIn, SignInServiceOptions options)
    : recordPath_(std::move(recordPath)), allowAutomaticSignIn_(allowAutomaticSignIn), options_(std::move(options))
{
}

QString SignInService::ResourceManagerScope()
{
    return QStringLiteral("https://management.azure.com/.default");
}

std::shared_ptr<Entra::BrowserCredential>
SignInService::MakeBrowser(const std::optional<Entra::AuthenticationRecord>& record) const
{
    Entra::BrowserCredentialOptions browser;
    browser.Settings = options_.Entra;
    browser.Record = record;
    browser.AllowAutomaticAuthentication = allowAutomaticSignIn_;
    browser.CacheName = options_.CacheName;
    browser.AdditionallyAllowedTenants = {QStringLiteral("*")};
    browser.Launcher = options_.Launcher;
    browser.Http = options_.Http;
    return std::make_shared<Entra::BrowserCredential>(std::move(browser));
}

std::shared_ptr<ITokenCredential> SignInService::GetCredential(SignInMode mode, std::stop_token stop)
{
    if (mode == SignInMode::AzureCli) {
        auto cli = std::make_shared<Entra::AzureCliCredential>(options_.AzureCliTimeout);
        return std::make_shared<Diagnostics::DiagnosticCredential>(std::make_shared<EntraTokenCredential>(cli), CliRoute);
    }
    const std::optional<Entra::AuthenticationRecord> record = LoadRecord(stop);
    if (!record && !allowAutomaticSignIn_) {
        Diagnostics::DiagnosticLog::Write(Area, QStringLiteral("No remembered browser sign-in, so sign in is needed."));
        throw SignInRequiredException();
    }
    const std::shared_ptr<Entra::BrowserCredential> browser = MakeBrowser(record);
    if (!record)
        AuthenticateAndSave(*browser, stop);
    return std::make_shared<Diagnostics::DiagnosticCredential>(std::make_shared<EntraTokenCredential>(browser),
                                                               BrowserRoute);
}

SignInAccount SignInService::SignIn(std::stop_token stop)
{
    const std::shared_ptr<Entra::BrowserCredential> browser = MakeBrowser(std::nullopt);
    Diagnostics::DiagnosticLog::Write(Area, QStringLiteral("Opening the browser to sign in."));
    const Entra::AuthenticationRecord record = AuthenticateAndSave(*browser, stop);
    Diagnostics::DiagnosticLog::Write(Area, QStringLiteral("Signed in, in ")
                                                + (IsBlank(record.TenantId) ? QStringLiteral("the home tenant")
                                                                            : QStringLiteral("tenant ") + *record.TenantId)
                                                + QLatin1Char('.'));
    return AccountOf(record);
}

std::optional<SignInAccount> SignInService::GetAccount(std::stop_token stop)
{
    const std::optional<Entra::AuthenticationRecord> record = LoadRecord(stop);
    if (!record)
        return std::nullopt;
    return AccountOf(*record);
}

bool SignInService::SignOut()
{
    QFile file(recordPath_);
    if (!file.exists())
        return false;
    if (!file.remove())
        throw IoError(QStringLiteral("Could not delete %1: %2.").arg(recordPath_, file.errorString()));
    return true;
}

Entra::AuthenticationRecord SignInService::AuthenticateAndSave(Entra::BrowserCredential& browser, std::stop_token stop) const
{
    Entra::AuthenticationRecord record;
    try {
        record = browser.Authenticate({{ResourceManagerScope()}, std::nullopt}, stop);
    } catch (const Entra::AuthenticationFailedError&) {
        if (EntraTokenCredential::IsCachePersistenceFailure(std::current_exception()))
            throw SecureStoreUnavailableException(std::current_exception());
        throw;
    }
    SaveRecord(record);
    return record;
}

std::optional<Entra::AuthenticationRecord> SignInService::LoadRecord(std::stop_token stop) const
{
    ThrowIfStopped(stop);
    QFile file(recordPath_);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("Could not read %1: %2.").arg(recordPath_, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("Could not read %1: %2.").arg(recordPath_, file.errorString()));
    ThrowIfStopped(stop);
    try {
        return Entra::AuthenticationRecord::FromJson(bytes);
    } catch (const JsonError&) {
        // A damaged record means no remembered sign-in; the next sign-in replaces it.
        return std::nullopt;
    }
}

void SignInService::SaveRecord(const Entra::AuthenticationRecord& record) const
{
    // The temporary file is named "<record>.<32 hex digits>.tmp", beside the record,
    // which the shared file-replace helper does not name that way; the steps are
    // the same: exclusive create with mode 0600, flush to disk, rename over.
    const QFileInfo target(recordPath_);
    const QString folder = target.path();
    if (!folder.isEmpty() && folder != QLatin1String("."))
        CreatePrivateFolder(folder);
    const QString temporary =
        recordPath_ + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const QByteArray bytes = record.ToJson();

    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        ThrowIo(QStringLiteral("write"), recordPath_, errno);
    int failure = WriteAll(fd, bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temporaryName.constData(), QFile::encodeName(recordPath_).constData()) != 0)
        failure = errno;
    // Whatever happened, no temporary file stays behind.
    ::unlink(temporaryName.constData());
    if (failure != 0)
        ThrowIo(QStringLiteral("write"), recordPath_, failure);
}

}
