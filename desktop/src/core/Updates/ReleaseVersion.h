#pragma once

#include <QString>

#include <compare>
#include <optional>

namespace Quillfen::Core::Updates {

// A release number of two to four parts (major, minor, build, revision). A part
// that is missing ranks below any present value, zero included, so 26.4 < 26.4.0
// < 26.4.0.0.
class ReleaseVersion {
public:
    // Nothing unless the text is two to four dot-separated decimal numbers, each
    // fitting in a signed 32-bit integer.
    static std::optional<ReleaseVersion> Parse(const QString& text);

    auto operator<=>(const ReleaseVersion&) const = default;

private:
    // -1 for a missing build or revision.
    int parts_[4] = {-1, -1, -1, -1};
};

}
