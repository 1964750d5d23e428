#pragma once

#include <QString>

#include <memory>

namespace Quillfen::Tds {

// A password held in memory that is wiped when the last copy goes away. It is
// never converted to text for logs; only the login writer reads its units.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(const QString& text);

    bool IsEmpty() const;
    // The UTF-16 units, for the login packet alone.
    const char16_t* Units() const;
    qsizetype Size() const;
    // Overwrites the units now, for this value and every copy of it (they share one
    // buffer), and leaves them empty.
    void Wipe();

private:
    struct Buffer;
    std::shared_ptr<Buffer> buffer_;
};

}
