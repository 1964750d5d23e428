#pragma once

#include <QString>

#include <exception>

namespace Quillfen::Sql {

// Helpers on SQL Server failures; pure functions, safe from any thread.
class SqlErrors {
public:
    SqlErrors() = delete;

    // The server's message with the row values it quotes masked, so that a failed
    // database's error text shows no data.
    static QString WithoutValues(const QString& message);

    // Whether the error, or any error inside it, is a problem with the server's
    // certificate: a TLS authentication error, or a message that mentions the
    // certificate. False for no error.
    static bool IsCertificateProblem(const std::exception& error);
    static bool IsCertificateProblem(std::exception_ptr error);
};

}
