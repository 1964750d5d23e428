#include "core/Clipboard/ClipboardWriter.h"

#include "core/Clipboard/ClipboardError.h"

#include <thread>

namespace Quillfen::Core::Clipboard {

ClipboardWriter::ClipboardWriter(IClipboardBackend& backend, Pause pause)
    : backend_(backend), pause_(std::move(pause))
{
    if (!pause_)
        pause_ = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

void ClipboardWriter::Open()
{
    int code = 0;
    for (int attempt = 1; attempt <= OpenAttempts; ++attempt) {
        if (backend_.TryOpen(code))
            return;
        // Also after the tenth failure, so a give-up always comes after the full wait.
        pause_(RetryPause);
    }
    throw ClipboardError(QStringLiteral("The clipboard is in use by another application."), code);
}

bool ClipboardWriter::SetText(const QString& text)
{
    Open();
    struct CloseOnExit {
        IClipboardBackend& backend;
        ~CloseOnExit() { backend.Close(); }
    } closer{backend_};
    backend_.PutText(text);
    return true;
}

}
