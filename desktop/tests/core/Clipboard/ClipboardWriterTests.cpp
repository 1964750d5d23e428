#include "core/Clipboard/ClipboardError.h"
#include "core/Clipboard/ClipboardWriter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quillfen::Core::Clipboard;
using namespace std::chrono_literals;

namespace {

// A clipboard that another program holds for the first few attempts, and that
// records what the writer did with it.
class BusyClipboard final : public IClipboardBackend {
public:
    explicit BusyClipboard(int busyAttempts) : busyAttempts_(busyAttempts) {}

    bool TryOpen(int& code) override
    {
        ++attempts;
        EXPECT_FALSE(open) << "taken twice without letting go";
        if (attempts <= busyAttempts_) {
            code = 1400 + attempts;
            return false;
        }
        open = true;
        return true;
    }

    void PutText(const QString& text) override
    {
        EXPECT_TRUE(open) << "written without taking the clipboard";
        if (failPut)
            throw ClipboardError(QStringLiteral("Could not set the clipboard text."), 8);
        content = text;
    }

    void Close() noexcept override
    {
        EXPECT_TRUE(open);
        open = false;
        ++closes;
    }

    int attempts = 0;
    int closes = 0;
    bool open = false;
    bool failPut = false;
    std::optional<QString> content;

private:
    int busyAttempts_;
};

struct Recorder {
    std::vector<std::chrono::milliseconds> pauses;
    ClipboardWriter::Pause Pause()
    {
        return [this](std::chrono::milliseconds duration) { pauses.push_back(duration); };
    }
};

TEST(ClipboardWriter, takes_the_clipboard_once_another_program_lets_go)
{
    for (const int busy : {0, 1, 5, 9}) {
        SCOPED_TRACE(busy);
        BusyClipboard clipboard(busy);
        Recorder recorder;
        EXPECT_TRUE(ClipboardWriter(clipboard, recorder.Pause()).SetText(QStringLiteral("answer")));
        EXPECT_EQ(clipboard.attempts, busy + 1);
        EXPECT_EQ(recorder.pauses, std::vector<std::chrono::milliseconds>(busy, 50ms));
        EXPECT_EQ(clipboard.content, QStringLiteral("answer"));
        EXPECT_EQ(clipboard.closes, 1);
    }
}

TEST(ClipboardWriter, gives_up_after_ten_attempts_and_leaves_the_clipboard_alone)
{
    for (const int busy : {10, 1000}) {
        SCOPED_TRACE(busy);
        BusyClipboard clipboard(busy);
        Recorder recorder;
        try {
            ClipboardWriter(clipboard, recorder.Pause()).SetText(QStringLiteral("answer"));
            ADD_FAILURE() << "a busy clipboard was reported as written";
        } catch (const ClipboardError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("The clipboard is in use by another application."));
            EXPECT_EQ(error.Code(), 1410) << "not the last attempt's reason";
        }
        EXPECT_EQ(clipboard.attempts, 10);
        EXPECT_EQ(recorder.pauses, std::vector<std::chrono::milliseconds>(10, 50ms));
        EXPECT_EQ(clipboard.content, std::nullopt);
        EXPECT_EQ(clipboard.closes, 0);
    }
}

TEST(ClipboardWriter, lets_the_clipboard_go_when_the_text_cannot_be_set)
{
    BusyClipboard clipboard(0);
    clipboard.failPut = true;
    Recorder recorder;
    try {
        ClipboardWriter(clipboard, recorder.Pause()).SetText(QStringLiteral("answer"));
        ADD_FAILURE() << "a refused text was reported as written";
    } catch (const ClipboardError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Could not set the clipboard text."));
        EXPECT_EQ(error.Code(), 8);
    }
    EXPECT_EQ(clipboard.closes, 1);
    EXPECT_FALSE(clipboard.open);
}

TEST(ClipboardWriter, waits_by_sleeping_when_given_no_pause)
{
    BusyClipboard clipboard(2);
    EXPECT_TRUE(ClipboardWriter(clipboard).SetText(QString()));
    EXPECT_EQ(clipboard.attempts, 3);
    EXPECT_EQ(clipboard.content, QString());
}

}
