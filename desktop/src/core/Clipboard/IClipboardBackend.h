#pragma once

#include <QString>

namespace Quillfen::Core::Clipboard {

// The system clipboard as the clipboard writer drives it: take it, put the text on
// it, let it go. All calls come from the one thread that writes.
class IClipboardBackend {
public:
    virtual ~IClipboardBackend() = default;

    // One try to take the clipboard. False when another program holds it; code is
    // then the system's reason (0 when it gives none).
    virtual bool TryOpen(int& code) = 0;
    // With the clipboard taken: replaces all of its content with the text, marked
    // so that clipboard managers keep it out of their history. Raises
    // ClipboardError when the text cannot be set.
    virtual void PutText(const QString& text) = 0;
    // Lets the clipboard go; called once after every successful TryOpen.
    virtual void Close() noexcept = 0;
};

}
