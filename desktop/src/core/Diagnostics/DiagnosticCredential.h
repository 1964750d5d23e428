#pragma once

#include "core/Identity/ITokenCredential.h"

#include <QString>

#include <memory>

namespace Quillfen::Core::Diagnostics {

// A token credential that forwards to another and writes each outcome under
// "Token": the scopes, tenant, sign-in route, time taken and expiry, never the
// token. Failures other than cancellations get a line and pass unchanged. Holds
// only its two fixed values, so it is as thread-safe as the credential it wraps.
class DiagnosticCredential final : public Identity::ITokenCredential {
public:
    DiagnosticCredential(std::shared_ptr<Identity::ITokenCredential> inner, QString route);

    Identity::AccessToken GetToken(const Identity::TokenRequest& request, std::stop_token stop) override;

    const std::shared_ptr<Identity::ITokenCredential>& Inner() const { return inner_; }
    const QString& Route() const { return route_; }

    // "<scopes joined by spaces> in the home tenant" or "... in tenant <id>".
    static QString Describe(const Identity::TokenRequest& request);

private:
    const std::shared_ptr<Identity::ITokenCredential> inner_;
    const QString route_;
};

}
