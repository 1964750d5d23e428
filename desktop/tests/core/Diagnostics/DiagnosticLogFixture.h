#pragma once

#include "core/Diagnostics/DiagnosticLog.h"

#include "support/ScopedEnv.h"
#include "support/TempAppData.h"

#include <QDir>
#include <QStringList>

#include <memory>

// Logs go below a temporary data folder; the log is off before and after each test,
// since it is one state for the whole process.
class DiagnosticLogTest : public Quillfen::Testing::TempAppData {
protected:
    void SetUp() override
    {
        TempAppData::SetUp();
        // The log's first use reads this variable; a value from outside must not
        // turn it on behind the tests' backs.
        noDiagnostics_ = std::make_unique<Quillfen::Testing::ScopedEnv>("QUILLFEN_DIAGNOSTICS", std::nullopt);
        Quillfen::Core::Diagnostics::DiagnosticLog::TurnOff();
    }
    void TearDown() override
    {
        Quillfen::Core::Diagnostics::DiagnosticLog::TurnOff();
        noDiagnostics_.reset();
        TempAppData::TearDown();
    }

    QString LogsFolder() const { return PathOf(QStringLiteral("Quillfen/logs")); }

    // File names in a folder, sorted.
    static QStringList FilesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    std::unique_ptr<Quillfen::Testing::ScopedEnv> noDiagnostics_;
};
