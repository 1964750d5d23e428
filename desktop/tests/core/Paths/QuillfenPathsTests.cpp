#include "core/Paths/QuillfenPaths.h"

#include "support/TempAppData.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using Quillfen::Core::QuillfenPaths;

class QuillfenPathsTest : public Quillfen::Testing::TempAppData {};

TEST_F(QuillfenPathsTest, names_the_quillfen_folder_below_the_user_data_folder_without_creating_it)
{
    const QString folder = QuillfenPaths::AppDataFolder();

    EXPECT_EQ(folder, QDir(DataHome()).filePath(QStringLiteral("Quillfen")));
    EXPECT_EQ(QuillfenPaths::AppDataFolder(), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
}
