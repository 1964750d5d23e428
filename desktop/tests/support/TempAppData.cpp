#include "support/TempAppData.h"

namespace Quillfen::Testing {

void TempAppData::SetUp()
{
    folder_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder_->isValid());
    dataHome_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", folder_->path().toStdString());
}

void TempAppData::TearDown()
{
    dataHome_.reset();
    folder_.reset();
}

}
