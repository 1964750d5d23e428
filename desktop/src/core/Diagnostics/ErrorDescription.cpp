#include "core/Diagnostics/ErrorDescription.h"

#include "foundation/Error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Quillfen::Core::Diagnostics {

namespace {

const QString NewLine = QStringLiteral("\r\n");

// The dynamic type's name with its namespaces, such as "Quillfen::IoError".
QString FullTypeName(const std::exception& error)
{
    const char* raw = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : raw);
}

QString Headline(const std::exception& error)
{
    return FullTypeName(error) + QStringLiteral(": ") + MessageOf(error);
}

std::exception_ptr InnerOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Quillfen::Error*>(&error))
        return own->Inner();
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error))
        return nested->nested_ptr();
    return nullptr;
}

// Runs onError with the captured error, or onOther when it is no std::exception.
template <typename OnError, typename OnOther>
auto Visit(const std::exception_ptr& captured, OnError onError, OnOther onOther)
{
    try {
        std::rethrow_exception(captured);
    } catch (const std::exception& error) {
        return onError(error);
    } catch (...) {
        return onOther();
    }
}

QString UnknownHeadline()
{
    return QStringLiteral("unknown exception: an error that carries no description");
}

}

QString ErrorDescription::Of(const std::exception& error)
{
    QString text = Headline(error);
    // Chains are short; the bound only guards against a chain that loops.
    constexpr int maxInner = 64;
    std::exception_ptr inner = InnerOf(error);
    for (int depth = 0; inner && depth < maxInner; ++depth) {
        text += NewLine + QStringLiteral("  Inner: ");
        inner = Visit(
            inner,
            [&text](const std::exception& next) {
                text += Headline(next);
                return InnerOf(next);
            },
            [&text]() -> std::exception_ptr {
                text += UnknownHeadline();
                return nullptr;
            });
    }
    if (const auto* own = dynamic_cast<const Quillfen::Error*>(&error)) {
        const QString stack = own->Stack().join(NewLine).trimmed();
        if (!stack.isEmpty())
            text += NewLine + stack;
    }
    return text;
}

QString ErrorDescription::Of(std::exception_ptr error)
{
    return Visit(
        error, [](const std::exception& caught) { return Of(caught); }, [] { return UnknownHeadline(); });
}

}
