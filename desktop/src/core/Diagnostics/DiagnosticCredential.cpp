#include "core/Diagnostics/DiagnosticCredential.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include "foundation/ArgumentError.h"
#include "foundation/OperationCanceled.h"

#include <QLocale>

#include <chrono>
#include <cmath>

namespace Quillfen::Core::Diagnostics {

namespace {

const QString Area = QStringLiteral("Token");

}

DiagnosticCredential::DiagnosticCredential(std::shared_ptr<Identity::ITokenCredential> inner, QString route)
    : inner_(std::move(inner)), route_(std::move(route))
{
    if (!inner_)
        throw ArgumentError(QStringLiteral("A credential to wrap is required."), QStringLiteral("inner"));
}

QString DiagnosticCredential::Describe(const Identity::TokenRequest& request)
{
    const bool home = !request.TenantId || request.TenantId->trimmed().isEmpty();
    return request.Scopes.join(QLatin1Char(' ')) + QStringLiteral(" in ")
           + (home ? QStringLiteral("the home tenant") : QStringLiteral("tenant ") + *request.TenantId);
}

Identity::AccessToken DiagnosticCredential::GetToken(const Identity::TokenRequest& request, std::stop_token stop)
{
    const auto started = std::chrono::steady_clock::now();
    try {
        Identity::AccessToken token = inner_->GetToken(request, stop);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        DiagnosticLog::Write(Area, QStringLiteral("Got a token for ") + Describe(request) + QStringLiteral(" with ") + route_
                                       + QStringLiteral(" in ") + QString::number(static_cast<qint64>(std::llround(elapsed.count())))
                                       + QStringLiteral(" ms, good until ")
                                       + QLocale::c().toString(token.ExpiresOn.toUTC().time(), QStringLiteral("HH:mm:ss"))
                                       + QStringLiteral(" UTC"));
        return token;
    } catch (const OperationCanceled&) {
        throw;
    } catch (...) {
        DiagnosticLog::Error(Area, QStringLiteral("A token for ") + Describe(request) + QStringLiteral(" with ") + route_,
                             std::current_exception());
        throw;
    }
}

}
