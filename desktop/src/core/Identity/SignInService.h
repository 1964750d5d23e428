#pragma once

#include "core/Identity/ISignInService.h"
#include "core/Identity/SignInServiceOptions.h"

#include "platform/entra/AuthenticationRecord.h"

#include <QString>

namespace Quillfen::Entra {
class BrowserCredential;
}

namespace Quillfen::Core::Identity {

// Signs the user in through the system browser or takes tokens from the Azure
// CLI. The browser account is remembered in the record file ("account.json"); the
// tokens live in the token cache named "quillfen" (refresh tokens only in the
// Secret Service). Keeps no state besides its fixed values: every operation reads
// or writes the record file afresh. Every credential it gives is a
// DiagnosticCredential.
class SignInService final : public ISignInService {
public:
    SignInService(QString recordPath, bool allowAutomaticSignIn, SignInServiceOptions options = {});

    std::shared_ptr<ITokenCredential> GetCredential(SignInMode mode, std::stop_token stop) override;
    SignInAccount SignIn(std::stop_token stop) override;
    std::optional<SignInAccount> GetAccount(std::stop_token stop) override;
    bool SignOut() override;

    const QString& RecordPath() const { return recordPath_; }

    // The scope of the interactive sign-in: Azure Resource Manager's default
    // permissions.
    static QString ResourceManagerScope();

private:
    std::optional<Entra::AuthenticationRecord> LoadRecord(std::stop_token stop) const;
    void SaveRecord(const Entra::AuthenticationRecord& record) const;
    std::shared_ptr<Entra::BrowserCredential> MakeBrowser(const std::optional<Entra::AuthenticationRecord>& record) const;
    Entra::AuthenticationRecord AuthenticateAndSave(Entra::BrowserCredential& browser, std::stop_token stop) const;

    const QString recordPath_;
    const bool allowAutomaticSignIn_;
    const SignInServiceOptions options_;
};

}
