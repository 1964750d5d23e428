#include "core/Clipboard/ClipboardWriter.h"
#include "desktop-common/Clipboard/QtClipboardBackend.h"
#include "foundation/InvalidOperationError.h"

#include "support/QtPrinters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <thread>

using namespace Quillfen;
using Quillfen::Core::Clipboard::ClipboardWriter;
using Quillfen::Desktop::QtClipboardBackend;

namespace {

TEST(QtClipboardBackend, puts_the_text_on_the_clipboard_marked_as_secret)
{
    const QString cases[] = {
        QStringLiteral("SELECT 1;"),
        QString(),
        QStringLiteral("key \U0001F511 and \U00020BB7 stay whole"),
        QStringLiteral("line one\r\nline two\n\ttabbed"),
    };
    QtClipboardBackend backend;
    ClipboardWriter writer(backend);
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(writer.SetText(text));
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasText());
        EXPECT_EQ(data->text(), text);
        EXPECT_EQ(clipboard->text(), text);
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
    }
}

TEST(QtClipboardBackend, replaces_everything_the_clipboard_held)
{
    auto* earlier = new QMimeData;
    earlier->setHtml(QStringLiteral("<b>old</b>"));
    earlier->setData(QStringLiteral("application/x-old"), QByteArrayLiteral("old"));
    QGuiApplication::clipboard()->setMimeData(earlier);

    QtClipboardBackend backend;
    ClipboardWriter(backend).SetText(QStringLiteral("new"));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("new"));
    EXPECT_FALSE(data->hasHtml());
    EXPECT_FALSE(data->hasFormat(QStringLiteral("application/x-old")));
}

TEST(QtClipboardBackend, refuses_to_write_from_another_thread)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QtClipboardBackend backend;
    bool refused = false;
    std::thread([&] {
        try {
            ClipboardWriter(backend).SetText(QStringLiteral("from a worker"));
        } catch (const InvalidOperationError&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

}
