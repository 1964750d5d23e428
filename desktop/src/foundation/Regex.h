#pragma once

#include "foundation/Error.h"

#include <QFlags>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

struct pcre2_real_code_16;

namespace Quillfen {

// A match ran into the engine's limits (which stand in for a time-out per match),
// or the engine failed on a text. Callers fail closed: no partial answer is used.
class RegexError : public Error {
public:
    RegexError(QString message, bool limitReached) : Error(std::move(message)), limitReached_(limitReached) {}
    bool LimitReached() const { return limitReached_; }
    QString TypeName() const override { return QStringLiteral("RegexError"); }

private:
    bool limitReached_;
};

// One compiled regular expression over UTF-16 text (PCRE2, JIT-compiled when the
// machine allows). The compiled code is shared read-only, so one Regex serves any
// number of threads at once; match data and JIT stacks are per thread. Word
// characters, case folding and classes follow Unicode, never the user's locale.
class Regex {
public:
    enum class Option {
        None = 0,
        CaseInsensitive = 1,
        // "." also matches line breaks.
        DotMatchesAll = 2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // The most backtracking steps one match may take; past it the match fails with
    // RegexError. Large enough for any honest pattern on a very long line.
    static constexpr unsigned DefaultMatchLimit = 20'000'000;

    // Raises ArgumentError when the pattern does not compile.
    explicit Regex(const QString& pattern, Options options = Option::None,
                   unsigned matchLimit = DefaultMatchLimit);

    // Calls onMatch(start, length) for each match from left to right, each scan
    // going on after the previous match (after an empty one, one unit further);
    // onMatch returns false to stop. Raises RegexError on a limit or engine failure.
    // A template so that hot loops (a search runs this on every line of code) pay
    // for neither a std::function nor an allocation when nothing matches.
    template <typename OnMatch>
    void ForEachMatch(QStringView subject, OnMatch&& onMatch) const
    {
        qsizetype offset = 0;
        qsizetype start = 0;
        qsizetype end = 0;
        while (offset <= subject.size() && FindFrom(subject, offset, start, end)) {
            if (!onMatch(start, end - start))
                return;
            offset = end > start ? end : end + 1;
        }
    }
    // The first match at or after offset, as [start, end); false when there is none.
    // Raises RegexError on a limit or engine failure.
    bool FindFrom(QStringView subject, qsizetype offset, qsizetype& start, qsizetype& end) const;
    // Whether there is any match; raises RegexError like ForEachMatch.
    bool IsMatch(QStringView subject) const;
    // Every match replaced by the replacement, in which $name, ${name} and $1 stand
    // for groups and $$ for a dollar. Raises RegexError on any failure, so a caller
    // never receives a text that was only partly replaced.
    QString Replace(QStringView subject, const QString& replacement) const;

    // The text with every character that has a meaning in a pattern escaped.
    static QString Escape(QStringView literal);

private:
    std::shared_ptr<pcre2_real_code_16> code_;
    unsigned matchLimit_;
    bool jit_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Regex::Options)

}
