#include "platform/entra/AzureCliCredential.h"

#include "platform/entra/AzureCliError.h"
#include "platform/entra/IdentifierCheck.h"

#include "foundation/ArgumentError.h"
#include "foundation/CountedWords.h"
#include "foundation/OperationCanceled.h"
#include "foundation/Regex.h"
#include "foundation/Wipe.h"

#include <QProcess>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace Quillfen::Entra {

namespace {

constexpr int Slice = 50; // ms between checks of the stop and the deadline
constexpr qsizetype MaxReason = 300;

// Kills az and anything it started, then collects it.
void KillGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.waitForFinished(5000);
}

// Looks like a token or key: a JWT, or a long run of token characters.
const Regex& TokenLike()
{
    static const Regex pattern(QStringLiteral("eyJ[A-Za-z0-9_\\-]*(?:\\.[A-Za-z0-9_\\-]*)*|[A-Za-z0-9_\\-.~+/=]{32,}"));
    return pattern;
}

}

AzureCliCredential::AzureCliCredential(std::chrono::milliseconds processTimeout)
    : timeout_(processTimeout)
{
}

QString AzureCliCredential::FailureMessage(const QByteArray& errorOutput)
{
    const QString text = QString::fromUtf8(errorOutput);
    if (text.contains(QLatin1String("az login")))
        return QStringLiteral("The Azure CLI is not signed in. Run az login in a terminal, then try again.");
    QString first;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            first = line.trimmed();
            break;
        }
    }
    if (first.isEmpty())
        return QStringLiteral("The Azure CLI could not give a token and did not say why.");
    first = TokenLike().Replace(first, QStringLiteral("***")).left(MaxReason);
    return QStringLiteral("The Azure CLI could not give a token: %1").arg(first);
}

EntraToken AzureCliCredential::ReadAnswer(const QByteArray& output)
{
    const nlohmann::json root = nlohmann::json::parse(output.cbegin(), output.cend(), nullptr, false);
    const auto unreadable = []() {
        return AzureCliError(QStringLiteral("The Azure CLI gave an answer that could not be read."));
    };
    if (root.is_discarded() || !root.is_object())
        throw unreadable();
    const auto token = root.find("accessToken");
    if (token == root.end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        throw unreadable();

    QDateTime expiry;
    if (const auto epoch = root.find("expires_on"); epoch != root.end()) {
        if (epoch->is_number_integer())
            expiry = QDateTime::fromSecsSinceEpoch(epoch->get<qint64>(), Qt::UTC);
        else if (epoch->is_string()) {
            bool ok = false;
            const qint64 seconds = QString::fromStdString(epoch->get<std::string>()).toLongLong(&ok);
            if (ok)
                expiry = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
    }
    if (!expiry.isValid()) {
        if (const auto local = root.find("expiresOn"); local != root.end() && local->is_string()) {
            // "2026-12-16 23:55:01.000000", in the machine's local time.
            const QString text = QString::fromStdString(local->get<std::string>()).left(19);
            expiry = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (expiry.isValid())
                expiry.setTimeSpec(Qt::LocalTime);
        }
    }
    if (!expiry.isValid())
        throw unreadable();
    return {QString::fromStdString(token->get<std::string>()), expiry};
}

EntraToken AzureCliCredential::GetToken(const TokenAsk& ask, std::stop_token stop)
{
    if (ask.Scopes.size() != 1)
        throw ArgumentError(QStringLiteral("The Azure CLI gives a token for exactly one scope."), QStringLiteral("scopes"));
    const QString scope = ask.Scopes.first();
    IdentifierCheck::Scope(scope);
    const bool hasTenant = ask.TenantId && !ask.TenantId->trimmed().isEmpty();
    if (hasTenant)
        IdentifierCheck::Tenant(ask.TenantId->trimmed());
    ThrowIfStopped(stop);

    const QString program = QStandardPaths::findExecutable(QStringLiteral("az"));
    if (program.isEmpty())
        throw AzureCliError(QStringLiteral("The Azure CLI (az) is not installed, or not on the PATH. Install it and run "
                                           "az login, then try again."));

    QStringList arguments{QStringLiteral("account"), QStringLiteral("get-access-token"), QStringLiteral("--output"),
                          QStringLiteral("json")};
    // Older versions of az know only resources; a ".default" scope names one.
    const QString suffix = QStringLiteral("/.default");
    if (scope.endsWith(suffix))
        arguments << QStringLiteral("--resource") << scope.chopped(suffix.size());
    else
        arguments << QStringLiteral("--scope") << scope;
    if (hasTenant)
        arguments << QStringLiteral("--tenant") << ask.TenantId->trimmed();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that a time-out or a stop also ends what az started.
    process.setChildProcessModifier([]() { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        if (process.error() == QProcess::FailedToStart)
            throw AzureCliError(QStringLiteral("The Azure CLI (az) could not be started. Check that it is installed, "
                                               "then try again."));
        KillGroup(process);
        throw AzureCliError(QStringLiteral("The Azure CLI (az) could not be started."));
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    QByteArray output;
    QByteArray errors;
    try {
        while (process.state() != QProcess::NotRunning) {
            if (stop.stop_requested()) {
                KillGroup(process);
                throw OperationCanceled();
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                KillGroup(process);
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout_).count();
                throw AzureCliError(seconds >= 1
                                        ? QStringLiteral("The Azure CLI did not give a token within %1.")
                                              .arg(CountedWords(seconds, QStringLiteral("second"), QStringLiteral("seconds")))
                                        : QStringLiteral("The Azure CLI did not give a token in time."));
            }
            process.waitForFinished(Slice);
            output += process.readAllStandardOutput();
            errors += process.readAllStandardError();
        }
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
    } catch (...) {
        Wipe(output);
        throw;
    }

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Wipe(output);
        throw AzureCliError(FailureMessage(errors));
    }
    try {
        EntraToken token = ReadAnswer(output);
        Wipe(output);
        return token;
    } catch (...) {
        Wipe(output);
        throw;
    }
}

}
