#include "desktop-common/Clipboard/QtClipboardBackend.h"

#include "core/Clipboard/ClipboardError.h"
#include "foundation/InvalidOperationError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>

namespace Quillfen::Desktop {

bool QtClipboardBackend::TryOpen(int& code)
{
    code = 0;
    // Qt's clipboard belongs to the UI thread; from anywhere else it would race
    // the event loop, which no number of retries mends.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        throw InvalidOperationError(
            QStringLiteral("The clipboard can only be written from the application's UI thread."));
    return true;
}

void QtClipboardBackend::PutText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    const QPointer<QMimeData> guard(data);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // The clipboard owns the data now; when the platform refused it, the data is
    // gone or the clipboard shows another owner's content.
    if (!guard || clipboard->mimeData(QClipboard::Clipboard) != guard.data()) {
        clipboard->clear(QClipboard::Clipboard);
        throw Core::Clipboard::ClipboardError(QStringLiteral("Could not set the clipboard text."), 0);
    }
}

void QtClipboardBackend::Close() noexcept
{
}

}
