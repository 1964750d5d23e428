#pragma once

#include "core/Diagnostics/DiagnosticLogFixture.h"
#include "core/Diagnostics/LogFiles.h"
#include "platform/entra/EntraStandIn.h"
#include "platform/entra/PrivateTokenCache.h"

#include "core/Identity/SignInService.h"

#include <QDir>

// A sign-in service over a loopback Entra stand-in, a browser stand-in, a token
// cache of the test's own, the record file in a temporary data folder, and the
// diagnostics log on.
class SignInTest : public DiagnosticLogTest {
protected:
    void SetUp() override
    {
        DiagnosticLogTest::SetUp();
        logPath_ = Quillfen::Core::Diagnostics::DiagnosticLog::TurnOn(LogsFolder()).value_or(QString());
        ASSERT_FALSE(logPath_.isEmpty());
    }

    Quillfen::Core::Identity::SignInServiceOptions Options()
    {
        Quillfen::Core::Identity::SignInServiceOptions options;
        options.Entra = {entra.AuthorityHost(), QString::fromLatin1(Quillfen::Testing::Entra::EntraStandIn::ClientId)};
        options.CacheName = cache.Name();
        options.Launcher = browser.Launcher();
        options.AzureCliTimeout = std::chrono::seconds(30);
        return options;
    }

    std::shared_ptr<Quillfen::Core::Identity::SignInService> Service(bool allowAutomaticSignIn = false)
    {
        return std::make_shared<Quillfen::Core::Identity::SignInService>(RecordPath(), allowAutomaticSignIn, Options());
    }

    QString RecordPath() const { return PathOf(QStringLiteral("Quillfen/account.json")); }

    // The lines of one area, without time stamp and area word; an error's inner
    // errors and stack are left out.
    QStringList LinesOf(const QString& area) const { return LogFiles::LinesOfArea(logPath_, area); }
    QString AllLogText() const { return QString::fromUtf8(LogFiles::BytesOf(logPath_)); }

    // Files beside the record whose names end in ".tmp".
    static QStringList TemporaryFilesIn(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    Quillfen::Testing::Entra::EntraStandIn entra;
    Quillfen::Testing::Entra::BrowserStandIn browser;
    PrivateTokenCache cache;

private:
    QString logPath_;
};
