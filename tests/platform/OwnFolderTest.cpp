// The one check of a folder the program keeps to itself, as the one-copy
// guard, the module's private copy and the crash folder use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/OwnFolder.h"

namespace {

// Through a link, to what it points to.
mode_t ModeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool MakeFolder(const QString& path, mode_t mode) {
  return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Opened to look into, the folder is checked the same way and left as it
// is: one that others may use is refused.
TEST(OwnFolderTest, OnlyAFolderOfThisUserOpensAndItIsMadeOwnerOnly) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString elsewhere = scratch.path() + "/elsewhere";
  ASSERT_TRUE(MakeFolder(elsewhere, 0755));
  const struct Row {
    const char* name;
    // Makes what stands at path; false: the system cannot set it up.
    std::function<bool(const QString& path)> arrange;
    bool opens;
    // The mode at path afterwards, of what a link points to.
    mode_t mode;
    // Whether it opens to look into.
    bool looks = opens;
  } rows[] = {
      {"owner-only", [](const QString& path) { return MakeFolder(path, 0700); }, true, 0700},
      {"others may read", [](const QString& path) { return MakeFolder(path, 0755); }, true, 0700,
       false},
      {"others may write", [](const QString& path) { return MakeFolder(path, 0777); }, true, 0700,
       false},
      {"the owner may not write", [](const QString& path) { return MakeFolder(path, 0500); }, true,
       0700},
      {"missing", [](const QString&) { return true; }, false, 0},
      {"a file",
       [](const QString& path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) &&
                ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
       },
       false, 0644},
      {"a link to a folder of this user's",
       [&](const QString& path) { return QFile::link(elsewhere, path); }, false, 0755},
      {"another user's",
       [](const QString& path) {
         return MakeFolder(path, 0755) &&
                ::chown(QFile::encodeName(path).constData(), ::geteuid() + 4242, ::getegid()) == 0;
       },
       false, 0755},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = scratch.path() + "/" + QString::number(++index);
    if (!row.arrange(path)) {
      ADD_FAILURE() << "could not set up (another user's folder needs root)";
      continue;
    }
    const mode_t arranged = ModeOf(path);
    QString why;
    const int looking = OwnFolder::OpenToLook(path, &why);
    EXPECT_EQ(looking >= 0, row.looks) << why.toStdString();
    EXPECT_EQ(ModeOf(path), arranged) << "changed by a look";
    if (looking >= 0) ::close(looking);
    why.clear();
    const int folder = OwnFolder::Open(path, &why);
    EXPECT_EQ(folder >= 0, row.opens) << why.toStdString();
    EXPECT_EQ(why.isEmpty(), row.opens) << why.toStdString();
    EXPECT_EQ(ModeOf(path), row.mode);
    if (folder < 0) continue;
    // The descriptor is the folder at path, open for reading its entries.
    struct stat opened {
    }, named{};
    ASSERT_EQ(::fstat(folder, &opened), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino);
    EXPECT_NE(::fcntl(folder, F_GETFD) & FD_CLOEXEC, 0);
    ::close(folder);
  }
}

}  // namespace
