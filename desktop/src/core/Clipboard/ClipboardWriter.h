#pragma once

#include "core/Clipboard/IClipboardBackend.h"

#include <chrono>
#include <functional>

namespace Quillfen::Core::Clipboard {

// Puts text on the clipboard kept out of clipboard history, for texts such as the
// assistant's answers. Another program may hold the clipboard for a moment, so
// taking it is tried up to ten times, 50 ms apart; the caller's thread waits
// meanwhile (about half a second at most).
class ClipboardWriter {
public:
    using Pause = std::function<void(std::chrono::milliseconds)>;

    static constexpr int OpenAttempts = 10;
    static constexpr std::chrono::milliseconds RetryPause{50};

    // The backend must outlive the writer. Pause defaults to sleeping the thread.
    explicit ClipboardWriter(IClipboardBackend& backend, Pause pause = {});

    // Puts the text (an empty one too) on the clipboard and gives true; every
    // failure raises instead: ClipboardError "The clipboard is in use by another
    // application." when it could not be taken, or the backend's error.
    bool SetText(const QString& text);

private:
    void Open();

    IClipboardBackend& backend_;
    Pause pause_;
};

}
