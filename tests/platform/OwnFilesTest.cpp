/*
 * Exercises the OwnFiles functions on real temporary folders: replacing a file, making owner-only
 * folders, sweeping away left-overs, holding and reading with a limit. Small helpers set up
 * content, modes and ages, and the tests then look at the disk as well as at the returned value.
 * The two sweeps decide differently: RemoveStaleFiles goes by name, kind and age, RemoveUnheld by
 * name, kind, owner and whether a hold is in force. Hold ties the second sweep to the writer, so
 * the last sweep tests run the two against each other.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "platform/OwnFiles.h"

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a check is only
// telling when it expects some content.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper alone, and the calling test carries on. The file is closed,
// and so flushed, when f goes out of scope, which means the bytes can be read back on return.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Asks lstat, so a link answers for itself and not for its target. A path that cannot be examined
// gives 0, which none of the expected modes equals.
mode_t ModeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets access and modification time back together. Links are not followed: ageing a link must
// leave the time of its target alone.
void Age(const QString& path, qint64 seconds) {
  const time_t when = QDateTime::currentSecsSinceEpoch() - seconds;
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
            0);
}

TEST(OwnFilesTest, ReplaceFileReplacesALinkItselfAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("elsewhere.txt");
  const QString path = dir.filePath("record.json");
  Write(target, "someone else's content");
  // Differs from the 0600 asked for below, so a mode change that went through the link would show
  // on the target.
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(target, path));

  struct stat written;
  ASSERT_EQ(OwnFiles::ReplaceFile(path, "ours", 0600, &written), 0);
  EXPECT_FALSE(QFileInfo(path).isSymLink());
  EXPECT_EQ(Contents(path), "ours");
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Contents(target), "someone else's content");
  EXPECT_EQ(ModeOf(target), 0644u);
  struct stat now;
  ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &now), 0);
  // The caller's stat must describe the very file now at path; the same inode number shows that it
  // is not that of the link or of a file since replaced.
  EXPECT_EQ(written.st_ino, now.st_ino);
  // Hidden is needed to see names that begin with a dot, without which a forgotten temporary file
  // would go unnoticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"elsewhere.txt", "record.json"}));

  // A folder that cannot take the file: the error of the step, nothing left.
  EXPECT_EQ(OwnFiles::ReplaceFile(dir.filePath("missing/record.json"), "x", 0600), ENOENT);
}

TEST(OwnFilesTest, PrivateFoldersAreOwnerOnlyAndAFailureGivesItsOwnReason) {
  QTemporaryDir dir;
  const QString deep = dir.filePath("a/b/c");
  ASSERT_EQ(OwnFiles::MakePrivateFolder(deep), 0);
  // The parents made on the way must be private too, not just the last folder.
  for (const QString& folder : {dir.filePath("a"), dir.filePath("a/b"), deep})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder.toStdString();
  // A folder that is already there counts as success, so callers may ask at every start.
  EXPECT_EQ(OwnFiles::MakePrivateFolder(deep), 0);

  Write(dir.filePath("file"), "");
  EXPECT_EQ(OwnFiles::MakePrivateFolder(dir.filePath("file/sub")), ENOTDIR);
  // A link to nowhere stands where the folder should be.
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere/at/all"), dir.filePath("dangling")));
  EXPECT_EQ(OwnFiles::MakePrivateFolder(dir.filePath("dangling")), EEXIST);
}

TEST(OwnFilesTest, OnlyStaleRegularFilesOfOurNamesAreRemoved) {
  QTemporaryDir dir, outside;
  // The inner test sees the final name, taken out of a dot, that name, another dot and six letters
  // or digits. The length check matters for "..plist.a1B2c3": what is left is ".plist", exactly 6
  // characters, so it is refused as a name with nothing before its ending.
  const OwnFiles::NameTest names = OwnFiles::TemporaryNamesFor(
      [](QStringView name) { return name.size() > 6 && name.endsWith(u".plist"); });
  const QString victim = outside.filePath("victim.txt");
  Write(victim, "keep");
  struct Row {
    const char* name;
    const char* kind;  // file, link, folder
    qint64 ageSecs;
    bool removed;
  } rows[] = {
      {".com.tesmer.lumetra.plist.a1B2c3", "file", 7200, true},
      {".GlobalPreferences.plist.Zz09Yy", "file", 7200, true},
      {".com.tesmer.lumetra.plist.d4E5f6", "file", 60, false},  // a write may be running
      {".com.tesmer.lumetra.plist.g7H8i9", "link", 7200, false},
      {".com.tesmer.lumetra.plist.j1K2l3", "folder", 7200, false},
      {"com.tesmer.lumetra.plist", "file", 7200, false},
      {".com.tesmer.lumetra.plist.toolong1", "file", 7200, false},
      {".notes.txt.a1B2c3", "file", 7200, false},
      {".com.tesmer.lumetra.plist.a1B2c", "file", 7200, false},
      {".com.tesmer.lumetra.plist.a1-2c3", "file", 7200, false},
      {".com.tesmer.lumetra.plist-a1B2c3", "file", 7200, false},
      {"..plist.a1B2c3", "file", 7200, false},
  };
  for (const Row& row : rows) {
    const QString path = dir.filePath(row.name);
    if (QByteArray(row.kind) == "link")
      ASSERT_TRUE(QFile::link(victim, path));
    else if (QByteArray(row.kind) == "folder")
      ASSERT_TRUE(QDir().mkdir(path));
    else
      Write(path, "partial");
    // Comes last because making or writing the entry sets its time to now.
    Age(path, row.ageSecs);
  }
  // One hour back: the rows aged 7200 seconds lie before it, the one aged 60 seconds after it.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
  QStringList removed = OwnFiles::RemoveStaleFiles(dir.path(), names, before);
  // Sorted so that the check does not depend on the order of the folder listing. Capitals come
  // first, hence ".Global" before ".com".
  removed.sort();
  EXPECT_EQ(removed,
            (QStringList{".GlobalPreferences.plist.Zz09Yy", ".com.tesmer.lumetra.plist.a1B2c3"}));
  // exists() follows links, so isSymLink() is asked as well: the link row has to count as present
  // whatever became of its target.
  for (const Row& row : rows)
    EXPECT_EQ(
        QFileInfo::exists(dir.filePath(row.name)) || QFileInfo(dir.filePath(row.name)).isSymLink(),
        !row.removed)
        << row.name;
  EXPECT_EQ(Contents(victim), "keep");

  // A folder reached through a link is not cleaned.
  QTemporaryDir real;
  // Name and age would both qualify this file, 7200 seconds against a limit of 3600, so an empty
  // result can be put down to the link in the folder's path.
  const QString stale = real.filePath(".com.tesmer.lumetra.plist.a1B2c3");
  Write(stale, "partial");
  Age(stale, 7200);
  ASSERT_TRUE(QFile::link(real.path(), dir.filePath("linked")));
  EXPECT_TRUE(OwnFiles::RemoveStaleFiles(dir.filePath("linked"), names, before).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(stale));
}

// What a running copy holds: a file or folder it made, open and locked.
class Held {
 public:
  // Opening read-only works for folders as well as files. Hold gets the descriptor together with
  // the name, and the descriptor must stay open for as long as the hold is to last.
  explicit Held(const QString& path)
      : mFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(mFd, 0) << path.toStdString();
    EXPECT_TRUE(OwnFiles::Hold(mFd, QFile::encodeName(path))) << path.toStdString();
  }
  // Closing the descriptor is all it takes to let go.
  ~Held() { ::close(mFd); }
  // A copy would close the same descriptor a second time, by then perhaps the number of another
  // open file.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  int mFd;
};

bool Present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

TEST(OwnFilesTest, WhatNoRunHoldsIsRemovedAtAnyAgeAndOnlyThis) {
  QTemporaryDir dir, outside;
  const OwnFiles::NameTest names = [](QStringView name) { return name.startsWith(u"left-"); };
  const QString victim = outside.filePath("victim");
  ASSERT_TRUE(QDir().mkdir(victim));
  Write(victim + "/inside", "keep");
  struct Row {
    const char* name;
    const char* kind;  // file, folder (with a file in it), link, pipe
    bool held;
    bool removed;
  } rows[] = {
      {"left-file", "file", false, true},      {"left-folder", "folder", false, true},
      {"left-held-file", "file", true, false}, {"left-held-folder", "folder", true, false},
      {"left-link", "link", false, false},     {"left-pipe", "pipe", false, false},
      {"other-file", "file", false, false},
  };
  // Held can be neither copied nor moved, so the vector keeps pointers. The holds last until
  // clear() below.
  std::vector<std::unique_ptr<Held>> held;
  for (const Row& row : rows) {
    const QString path = dir.filePath(row.name);
    const QByteArray kind(row.kind);
    if (kind == "link") {
      ASSERT_TRUE(QFile::link(victim, path));
    } else if (kind == "pipe") {
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
      ASSERT_TRUE(QDir().mkdir(path));
      Write(path + "/module.so", "copy");
      // A file without write permission must not stop the removal of its folder: unlinking needs
      // write permission on the folder, not on the file.
      ASSERT_EQ(::chmod(QFile::encodeName(path + "/module.so").constData(), 0500), 0);
    } else {
      Write(path, "partial");
    }
    // For a folder the hold is on the folder itself; the file in it is not held separately.
    if (row.held) held.push_back(std::make_unique<Held>(path));
  }
  // Made just now: no age makes them go, only that no run holds them.
  const QDateTime lockless = QDateTime::currentDateTime().addSecs(-3600);

  // Another user's are never touched.
  const uid_t me = ::geteuid();
  // The files stay this user's and the expected owner is moved by one instead, which needs no
  // root. The setting outlives this statement, so it is put back before the real sweep; the check
  // between them is an EXPECT, which does not leave the test.
  OwnFiles::Owner() = [me] { return me + 1; };
  EXPECT_EQ(OwnFiles::RemoveUnheld(dir.path(), names, lockless), QStringList());
  OwnFiles::Owner() = [me] { return me; };

  QStringList removed = OwnFiles::RemoveUnheld(dir.path(), names, lockless);
  removed.sort();
  // The link and the pipe have matching names and no holder, yet stay because of their kind;
  // "other-file" stays because of its name.
  EXPECT_EQ(removed, (QStringList{"left-file", "left-folder"}));
  for (const Row& row : rows) EXPECT_EQ(Present(dir.filePath(row.name)), !row.removed) << row.name;
  EXPECT_EQ(Contents(victim + "/inside"), "keep");

  // Let go, they are left-overs too.
  held.clear();
  removed = OwnFiles::RemoveUnheld(dir.path(), names, lockless);
  removed.sort();
  EXPECT_EQ(removed, (QStringList{"left-held-file", "left-held-folder"}));
}

// A sweep that takes a file between its making and its hold: the maker is
// told, and makes another.
TEST(OwnFilesTest, AFileSweptBeforeItIsHeldIsNotTakenForHeld) {
  QTemporaryDir dir;
  // mkstemp writes the chosen letters over the XXXXXX in this buffer, so made is the real name
  // afterwards.
  QByteArray made = QFile::encodeName(dir.filePath("left-XXXXXX"));
  const int fd = ::mkstemp(made.data());
  ASSERT_GE(fd, 0);
  const OwnFiles::NameTest names = [](QStringView name) { return name.startsWith(u"left-"); };
  // The file is still open here, but an open descriptor without a hold protects nothing.
  EXPECT_EQ(OwnFiles::RemoveUnheld(dir.path(), names, {}).size(), 1);
  // The descriptor still works on the unlinked file, so a lock on it would not be enough; the name
  // must still lead to the same file.
  EXPECT_FALSE(OwnFiles::Hold(fd, made));
  ::close(fd);
}

// Another copy's start sweeps the folder again and again while this one
// writes: every write's file is held from its making to its rename.
TEST(OwnFilesTest, ASweepDuringAReplacementTakesNothingFromIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("record.plist");
  // Matches the temporary names made for the record, not "record.plist" itself.
  const OwnFiles::NameTest names =
      OwnFiles::TemporaryNamesFor([](QStringView name) { return name == u"record.plist"; });
  std::atomic<bool> writing{true};
  std::thread sweeper([&] {
    while (writing) OwnFiles::RemoveUnheld(dir.path(), names, {});
  });
  const QByteArray bytes(256 * 1024, 'x');
  int failed = 0;
  // Failures are counted, not asserted: leaving the test here would destroy a thread not yet
  // joined, which ends the program.
  for (int i = 0; i < 50; ++i) failed += OwnFiles::ReplaceFile(path, bytes, 0600) != 0;
  writing = false;
  // The flag must be cleared first or this waits forever, and the join must come before the folder
  // and the name test go away.
  sweeper.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Contents(path).size(), bytes.size());
}

}  // namespace

namespace {

// Files around the limit and across the reader's chunks: everything up to
// one byte past the limit is read, never more, and no more memory is kept
// than what was read.
TEST(OwnFilesTest, ReadAtMostStopsOneBytePastTheLimit) {
  QTemporaryDir folder;
  // Three chunks of 65536 are 196608 bytes, so the limit falls 3392 bytes into the fourth and the
  // reader has to stop inside a chunk.
  const qint64 limit = 200000;  // above three chunks
  const struct {
    qint64 size, read;
  } cases[] = {{0, 0},
               {10, 10},
               {65536, 65536},
               {limit, limit},
               {limit + 1, limit + 1},
               {limit + 70000, limit + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const QString path = folder.filePath("file");
    QByteArray bytes(c.size, 'x');
    // The pattern repeats every 26 bytes, which does not divide 65536: the second chunk starts
    // with 'q', not 'a'. A chunk lost, doubled or swapped therefore shows in the comparison.
    for (qint64 i = 0; i < c.size; ++i) bytes[i] = char('a' + i % 26);
    Write(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray read = OwnFiles::ReadAtMost(file, limit);
    // The extra byte tells a file of exactly 200000 bytes from a longer one: 270000 bytes give
    // 200001, which is over the limit.
    EXPECT_EQ(read, bytes.left(c.read));
    // A few bytes of rounding are allowed, but a buffer left at chunk size for a 10-byte file is
    // not.
    EXPECT_LE(read.capacity(), c.read + 64);
  }
}

}  // namespace
