#pragma once

#include "platform/entra/ITokenSource.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace Quillfen::Entra {

// Takes tokens from the user's Azure CLI sign-in: runs "az account get-access-token
// --output json" with the scope (or resource) and tenant as separate arguments,
// without a shell, in a process group of its own that is killed when the time-out
// runs out or the caller stops. What az prints on its standard output (the token)
// never reaches a message or a log.
class AzureCliCredential final : public ITokenSource {
public:
    explicit AzureCliCredential(std::chrono::milliseconds processTimeout = std::chrono::seconds(60));

    // Raises ArgumentError for anything but one plain scope or a tenant that is not
    // a plain identifier, AzureCliError when az gives no token, OperationCanceled
    // when stopped.
    EntraToken GetToken(const TokenAsk& ask, std::stop_token stop) override;

    // The token and expiry in az's JSON answer: "expires_on" in seconds since 1970,
    // else the local-time text "expiresOn" of older versions. Raises AzureCliError
    // when neither can be read.
    static EntraToken ReadAnswer(const QByteArray& output);
    // The sentence for a failed run, from what az wrote on its error output.
    static QString FailureMessage(const QByteArray& errorOutput);

private:
    std::chrono::milliseconds timeout_;
};

}
