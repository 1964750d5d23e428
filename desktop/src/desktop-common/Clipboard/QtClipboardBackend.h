#pragma once

#include "core/Clipboard/IClipboardBackend.h"

namespace Quillfen::Desktop {

// The clipboard of the Qt application. The text goes on as plain text together
// with "x-kde-passwordManagerHint" = "secret", the mark that clipboard managers
// honour by keeping the entry out of their history. Use it on the UI thread of a
// running QGuiApplication.
class QtClipboardBackend final : public Core::Clipboard::IClipboardBackend {
public:
    bool TryOpen(int& code) override;
    void PutText(const QString& text) override;
    void Close() noexcept override;
};

}
