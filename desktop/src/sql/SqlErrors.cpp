#include "sql/SqlErrors.h"

#include "core/Diagnostics/SecretScrubber.h"
#include "foundation/Error.h"
#include "foundation/OrdinalIgnoreCase.h"
#include "foundation/TlsAuthenticationError.h"

namespace Quillfen::Sql {

namespace {

// Inner errors are followed at most this deep, so that a chain that loops back on
// itself cannot hold the caller.
constexpr int maxDepth = 64;

bool MentionsCertificate(const QString& message)
{
    static const QString word = QStringLiteral("certificate");
    const qsizetype last = message.size() - word.size();
    for (qsizetype at = 0; at <= last; ++at) {
        if (EqualsOrdinalIgnoreCase(QStringView(message).mid(at, word.size()), word))
            return true;
    }
    return false;
}

std::exception_ptr InnerOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->Inner();
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error))
        return nested->nested_ptr();
    return nullptr;
}

bool IsProblemHere(const std::exception& error)
{
    return dynamic_cast<const TlsAuthenticationError*>(&error) || MentionsCertificate(MessageOf(error));
}

}

QString SqlErrors::WithoutValues(const QString& message)
{
    return Core::Diagnostics::SecretScrubber::WithoutSqlValues(message);
}

bool SqlErrors::IsCertificateProblem(const std::exception& error)
{
    if (IsProblemHere(error))
        return true;
    std::exception_ptr next = InnerOf(error);
    for (int depth = 1; next && depth < maxDepth; ++depth) {
        try {
            std::rethrow_exception(next);
        } catch (const std::exception& inner) {
            if (IsProblemHere(inner))
                return true;
            next = InnerOf(inner);
        } catch (...) {
            return false;
        }
    }
    return false;
}

bool SqlErrors::IsCertificateProblem(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return IsCertificateProblem(caught);
    } catch (...) {
        return false;
    }
}

}
