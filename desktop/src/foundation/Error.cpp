#include "foundation/Error.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Quillfen {

namespace {

QStringList CaptureStack()
{
    constexpr int maxFrames = 48;
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QStringList stack;
    if (!symbols)
        return stack;
    // Skip the frames of the capture itself and the Error constructor.
    for (int i = 2; i < count; ++i) {
        QString frame = QString::fromLocal8Bit(symbols.get()[i]);
        // "module(mangled+0x12) [0x...]": demangle the symbol when there is one.
        const auto open = frame.indexOf(QLatin1Char('('));
        const auto plus = frame.indexOf(QLatin1Char('+'), open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = frame.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && name)
                frame = QString::fromLatin1(name.get());
        }
        stack.append(frame);
    }
    return stack;
}

}

Error::Error(QString message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)), stack_(CaptureStack()),
      what_(message_.toStdString())
{
}

Error::~Error() = default;

const char* Error::what() const noexcept
{
    return what_.c_str();
}

QString MessageOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

QString TypeNameOf(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->TypeName();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(typeid(error).name());
}

}
