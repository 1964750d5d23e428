#include "foundation/FileReplace.h"
#include "foundation/IoError.h"

#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Quillfen;

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

}

TEST(FileReplace, writes_a_new_file_for_the_owner_alone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("desktop.json"));
    ReplaceFile(path, "{}\n");
    EXPECT_EQ(Read(path), QByteArray("{}\n"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(FileReplace, replaces_an_old_file_whole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.json"));
    ReplaceFile(path, QByteArray(10000, 'a'));
    ReplaceFile(path, "short");
    EXPECT_EQ(Read(path), QByteArray("short"));
}

TEST(FileReplace, a_failed_write_leaves_the_old_file_and_no_temporary)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("target")));
    EXPECT_THROW(ReplaceFile(path, "x"), IoError);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST(FileReplace, a_folder_under_a_regular_file_cannot_be_written)
{
    QTemporaryDir folder;
    ReplaceFile(folder.filePath(QStringLiteral("plain")), "x");
    EXPECT_THROW(ReplaceFile(folder.filePath(QStringLiteral("plain/inner.json")), "y"), IoError);
    EXPECT_THROW(CreatePrivateFolder(folder.filePath(QStringLiteral("plain/logs"))), IoError);
}

TEST(FileReplace, creates_missing_folders_private)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a/b/logs"));
    CreatePrivateFolder(path);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(ModeOf(path), 0700u);
    EXPECT_EQ(ModeOf(folder.filePath(QStringLiteral("a"))), 0700u);
    EXPECT_NO_THROW(CreatePrivateFolder(path));
}
