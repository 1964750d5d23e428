#include "foundation/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "foundation/ArgumentError.h"

#include <vector>

namespace Quillfen {

namespace {

constexpr uint32_t OvectorPairs = 64;
constexpr size_t JitStackStart = 32 * 1024;
constexpr size_t JitStackMax = 4 * 1024 * 1024;

QString ErrorText(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, 256);
    return length > 0 ? QString(reinterpret_cast<const QChar*>(buffer), length)
                      : QStringLiteral("error %1").arg(code);
}

bool IsLimit(int code)
{
    return code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT
        || code == PCRE2_ERROR_HEAPLIMIT || code == PCRE2_ERROR_JIT_STACKLIMIT;
}

[[noreturn]] void ThrowMatchFailure(int code)
{
    throw RegexError(QStringLiteral("The regular expression failed: %1").arg(ErrorText(code)), IsLimit(code));
}

// What one thread needs to run matches: created once per thread, reused for every
// match of every pattern so that a line that finds nothing allocates nothing.
struct ThreadMatchState {
    pcre2_match_data_16* data = pcre2_match_data_create_16(OvectorPairs, nullptr);
    pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
    pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(JitStackStart, JitStackMax, nullptr);

    ThreadMatchState()
    {
        if (stack)
            pcre2_jit_stack_assign_16(context, nullptr, stack);
    }
    ~ThreadMatchState()
    {
        pcre2_jit_stack_free_16(stack);
        pcre2_match_context_free_16(context);
        pcre2_match_data_free_16(data);
    }
    ThreadMatchState(const ThreadMatchState&) = delete;
    ThreadMatchState& operator=(const ThreadMatchState&) = delete;
};

ThreadMatchState& StateFor(unsigned matchLimit)
{
    thread_local ThreadMatchState state;
    if (!state.data || !state.context)
        throw RegexError(QStringLiteral("The regular expression engine is out of memory."), false);
    pcre2_set_match_limit_16(state.context, matchLimit);
    pcre2_set_depth_limit_16(state.context, matchLimit);
    return state;
}

PCRE2_SPTR16 Units(QStringView text)
{
    // A view of an empty QString may have no data; PCRE2 wants a pointer anyway.
    static const char16_t empty = 0;
    return text.data() ? reinterpret_cast<PCRE2_SPTR16>(text.data()) : reinterpret_cast<PCRE2_SPTR16>(&empty);
}

}

Regex::Regex(const QString& pattern, Options options, unsigned matchLimit) : matchLimit_(matchLimit)
{
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options.testFlag(Option::CaseInsensitive))
        flags |= PCRE2_CASELESS;
    if (options.testFlag(Option::DotMatchesAll))
        flags |= PCRE2_DOTALL;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(Units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), flags,
                                           &errorCode, &errorOffset, nullptr);
    if (!code)
        throw ArgumentError(QStringLiteral("The pattern is not valid at %1: %2").arg(errorOffset).arg(ErrorText(errorCode)),
                            QStringLiteral("pattern"));
    uint32_t captures = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    if (captures + 1 > OvectorPairs) {
        pcre2_code_free_16(code);
        throw ArgumentError(QStringLiteral("The pattern has too many groups."), QStringLiteral("pattern"));
    }
    // Without JIT (an unsupported machine) the interpreter serves, with the same limits.
    jit_ = pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) == 0;
    code_.reset(code, &pcre2_code_free_16);
}

bool Regex::FindFrom(QStringView subject, qsizetype offset, qsizetype& start, qsizetype& end) const
{
    ThreadMatchState& state = StateFor(matchLimit_);
    const auto length = static_cast<PCRE2_SIZE>(subject.size());
    if (offset < 0 || static_cast<PCRE2_SIZE>(offset) > length)
        return false;
    // The JIT entry point skips the interpreter's per-call checks, which would
    // otherwise cost more than the match itself on a short line.
    const int result = jit_ ? pcre2_jit_match_16(code_.get(), Units(subject), length, static_cast<PCRE2_SIZE>(offset),
                                                 0, state.data, state.context)
                            : pcre2_match_16(code_.get(), Units(subject), length, static_cast<PCRE2_SIZE>(offset), 0,
                                             state.data, state.context);
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    if (result < 0)
        ThrowMatchFailure(result);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(state.data);
    if (ovector[1] < ovector[0] || ovector[1] > length)
        ThrowMatchFailure(PCRE2_ERROR_INTERNAL);
    start = static_cast<qsizetype>(ovector[0]);
    end = static_cast<qsizetype>(ovector[1]);
    return true;
}

bool Regex::IsMatch(QStringView subject) const
{
    bool found = false;
    ForEachMatch(subject, [&](qsizetype, qsizetype) {
        found = true;
        return false;
    });
    return found;
}

QString Regex::Replace(QStringView subject, const QString& replacement) const
{
    ThreadMatchState& state = StateFor(matchLimit_);
    const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    std::vector<char16_t> output(static_cast<size_t>(subject.size()) + 64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE outputLength = output.size();
        const int result = pcre2_substitute_16(code_.get(), Units(subject), static_cast<PCRE2_SIZE>(subject.size()), 0,
                                               options, state.data, state.context, Units(replacement),
                                               static_cast<PCRE2_SIZE>(replacement.size()),
                                               reinterpret_cast<PCRE2_UCHAR16*>(output.data()), &outputLength);
        if (result >= 0)
            return QString(reinterpret_cast<const QChar*>(output.data()), static_cast<qsizetype>(outputLength));
        if (result != PCRE2_ERROR_NOMEMORY)
            ThrowMatchFailure(result);
        // The first call told how long the whole output is; the second one fits.
        output.resize(outputLength);
    }
    ThrowMatchFailure(PCRE2_ERROR_NOMEMORY);
}

QString Regex::Escape(QStringView literal)
{
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (const QChar unit : literal) {
        const char16_t c = unit.unicode();
        const bool plainAscii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'_';
        if (c < 0x80 && !plainAscii) {
            // \x{..} keeps controls, blanks and every mark literal, also under
            // extended syntax; other ASCII letters and digits stand as they are.
            escaped += QStringLiteral("\\x{%1}").arg(static_cast<int>(c), 0, 16);
        } else {
            escaped += unit;
        }
    }
    return escaped;
}

}
