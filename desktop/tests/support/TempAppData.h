#pragma once

#include "support/QtPrinters.h"
#include "support/ScopedEnv.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace Quillfen::Testing {

// A test whose application data lives in a fresh temporary folder: XDG_DATA_HOME
// points there for the test's length, so nothing touches the real home folder.
class TempAppData : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder standing in for the user's data home.
    QString DataHome() const { return folder_->path(); }
    // A path inside the temporary folder.
    QString PathOf(const QString& relative) const { return folder_->filePath(relative); }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<ScopedEnv> dataHome_;
};

}
