#pragma once

#include "core/Diagnostics/DiagnosticLogFixture.h"
#include "core/Diagnostics/LogFiles.h"

#include "core/Diagnostics/DiagnosticLog.h"

#include <QStringList>

// A test with the diagnostics log on, in a temporary folder, and a reader of the
// lines written under one area.
class LoggedTest : public DiagnosticLogTest {
protected:
    void SetUp() override
    {
        DiagnosticLogTest::SetUp();
        path_ = Quillfen::Core::Diagnostics::DiagnosticLog::TurnOn(LogsFolder()).value_or(QString());
        ASSERT_FALSE(path_.isEmpty());
    }

    // The lines of one area, each without its time stamp and area word; lines
    // that continue an earlier one (an error's inner errors and stack) are left out.
    QStringList LinesOf(const QString& area) const
    {
        const QString marker = QStringLiteral("Z [") + area + QStringLiteral("] ");
        QStringList lines;
        for (const QString& line : LogFiles::LinesOf(path_)) {
            const qsizetype at = line.indexOf(marker);
            if (at == 23)
                lines.append(line.mid(at + marker.size()));
        }
        return lines;
    }

    QString AllText() const { return QString::fromUtf8(LogFiles::BytesOf(path_)); }

private:
    QString path_;
};
