#pragma once

#include <QString>

#include <optional>

namespace Quillfen::Core {

// The maker's addresses that the windows open: help pages and the support mail.
class QuillfenLinks {
public:
    QuillfenLinks() = delete;

    // The help page of a topic: the help base address and the trimmed topic,
    // which is taken as it is (not escaped).
    static QString Help(const QString& topic);
    // "mailto:" and the support address, with "?subject=" and the trimmed,
    // percent-encoded subject when there is one that is not blank.
    static QString SupportMail(const std::optional<QString>& subject = std::nullopt);
};

}
