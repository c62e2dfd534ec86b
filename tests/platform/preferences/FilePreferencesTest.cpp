/*
 * Tests the preferences store that keeps each domain in a property list file of its own. Values
 * set on a FilePreferences stay in memory until a synchronise merges them with the file as it is
 * then and writes the result, so many tests open a second instance on the same folder to see what
 * really reached the disk. Others damage files, block the folder or leave work files behind, and
 * check what is moved aside, logged, kept or removed. The fixture gives each test a new folder, a
 * fixed clock and empty logs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "platform/OwnFiles.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/preferences/PlistXml.h"
#include "platform/systemlog/SystemLog.h"

namespace {

using User = PreferencesService::User;
using Host = PreferencesService::Host;
const QString kApp = "com.tesmer.lumetra";

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this one is void. The file is
// closed on return, so its bytes are there for the next reader.
void WriteRaw(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class FilePreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The time becomes part of the name of a file moved aside: 09:30:15 on 5 January 2026 gives
    // the ending "20260105-093015" that the tests look for.
    Scheduler::UseManualClock(QDateTime(QDate(2026, 1, 5), QTime(9, 30, 15)));
    Platform::SetSystemLog(std::make_unique<SimulatedSystemLog>());
    // The debug log is shared by the whole process, and the tests count its lines.
    GlobalMethods::ClearDebugLog();
  }
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
  bool Sync(FilePreferences& p, const QString& domain = kApp) {
    return p.Synchronize(domain, User::Current, Host::Any);
  }
  QTemporaryDir dir;
};

TEST_F(FilePreferencesTest, ValuesSurviveAFreshProcessAndTheFileIsPrivate) {
  {
    // The inner block ends this instance before the next one reads the folder, as a program's exit
    // would.
    FilePreferences p(dir.path());
    PlistRef layouts = PlistValue::NewDictionary();
    // The length 8 is five letters and three control characters. XML 1.0 has no way to write
    // U+0001 and a parser turns a bare CR LF into LF, so the string only survives if the store
    // takes care of such characters.
    layouts->SetValue("1920x1080", PlistValue::NewString(QString::fromLatin1("icons\x01\r\n", 8)));
    p.SetValue("DesktopLayouts", layouts, kApp);
    p.SetValue("ShowUnsafe", PlistValue::NewBoolean(false), kApp);
    p.SetValue("Gone", PlistValue::NewInteger(1), kApp);
    // Setting a null value removes the key.
    p.SetValue("Gone", {}, kApp);
    EXPECT_FALSE(QFile::exists(Path(kApp + ".plist")));  // nothing on disk before the synchronise
    ASSERT_TRUE(Sync(p));
  }
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(Path(kApp + ".plist")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Hidden files are listed as well, because work files have names that begin with a dot; none may
  // be left after the write.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kApp + ".plist"});

  FilePreferences again(dir.path());
  PlistRef layouts = again.CopyValue("DesktopLayouts", kApp);
  ASSERT_TRUE(layouts);
  EXPECT_EQ(layouts->Lookup("1920x1080")->StringValue(), QString::fromLatin1("icons\x01\r\n", 8));
  EXPECT_FALSE(again.CopyValue("ShowUnsafe", kApp)->BooleanValue());
  EXPECT_FALSE(again.CopyValue("Gone", kApp));
  EXPECT_FALSE(again.CopyValue("showunsafe", kApp));  // keys match exactly
}

TEST_F(FilePreferencesTest, GlobalDomainHasItsOwnFileUnderAnySpelling) {
  FilePreferences p(dir.path());
  p.SetValue("AppleKeyboardUIMode", PlistValue::NewInteger(3), "NSGlobalDomain");
  // The value was set under another spelling, so both spellings must lead to the same pending
  // changes and not only to the same file.
  ASSERT_TRUE(Sync(p, "nsglobaldomain"));
  EXPECT_TRUE(QFile::exists(Path(".GlobalPreferences.plist")));
  EXPECT_FALSE(p.CopyValue("AppleKeyboardUIMode", kApp));
  FilePreferences again(dir.path());
  EXPECT_EQ(again.CopyValue("AppleKeyboardUIMode", "NSGlobalDomain")->IntegerValue(), 3);
}

TEST_F(FilePreferencesTest, SynchronizeMergesWhatAnotherProcessWrote) {
  FilePreferences mine(dir.path());
  FilePreferences theirs(dir.path());
  mine.SetValue("Shared", PlistValue::NewString("old"), kApp);
  mine.SetValue("TheirsToRemove", PlistValue::NewString("x"), kApp);
  mine.SetValue("MineToRemove", PlistValue::NewString("y"), kApp);
  ASSERT_TRUE(Sync(mine));

  // Without this, theirs would not have looked at the file before changing it; from here on each
  // instance holds its own view.
  ASSERT_TRUE(Sync(theirs));  // reads the file as it is now
  theirs.SetValue("Shared", PlistValue::NewString("theirs"), kApp);
  theirs.SetValue("TheirsOnly", PlistValue::NewInteger(7), kApp);
  theirs.SetValue("TheirsToRemove", {}, kApp);
  ASSERT_TRUE(Sync(theirs));

  // At this point mine still has the old values of Shared and TheirsToRemove. It must write only
  // the keys it changed itself, or it would undo what theirs has just stored.
  mine.SetValue("MineOnly", PlistValue::NewBoolean(true), kApp);
  mine.SetValue("MineToRemove", {}, kApp);
  EXPECT_FALSE(mine.CopyValue("TheirsOnly", kApp));  // not before the synchronise
  ASSERT_TRUE(Sync(mine));
  // The null pointer stands for a new instance, so the same checks run on what mine holds in
  // memory and on what is on disk. The cast gives both list entries one type, which the loop
  // needs.
  for (FilePreferences* p : {&mine, static_cast<FilePreferences*>(nullptr)}) {
    FilePreferences fresh(dir.path());
    FilePreferences& view = p ? *p : fresh;
    EXPECT_EQ(view.CopyValue("Shared", kApp)->StringValue(), "theirs");
    EXPECT_EQ(view.CopyValue("TheirsOnly", kApp)->IntegerValue(), 7);
    EXPECT_FALSE(view.CopyValue("TheirsToRemove", kApp));
    EXPECT_TRUE(view.CopyValue("MineOnly", kApp)->BooleanValue());
    EXPECT_FALSE(view.CopyValue("MineToRemove", kApp));
  }

  // A key both changed goes to the one that synchronises last.
  theirs.SetValue("Shared", PlistValue::NewString("theirs again"), kApp);
  // Both changes are pending before either is written. The file first gets "theirs again", then
  // mine merges and puts its own pending value over it.
  mine.SetValue("Shared", PlistValue::NewString("mine"), kApp);
  ASSERT_TRUE(Sync(theirs));
  ASSERT_TRUE(Sync(mine));
  EXPECT_EQ(FilePreferences(dir.path()).CopyValue("Shared", kApp)->StringValue(), "mine");
}

TEST_F(FilePreferencesTest, UnreadableFileIsMovedAsideWithOneLineAndNeverOverwritten) {
  const struct {
    const char* name;
    // The garbage row gives its length of 22 because it starts with a zero byte, where a plain C
    // string would end.
    QByteArray bytes;
  } cases[] = {
      {"garbage", QByteArray("\x00\xFF not a property list", 22)},
      {"truncated", "<?xml version=\"1.0\"?><plist><dict><key>ShowUnsafe</key><tr"},
      {"wrong root", "<plist version=\"1.0\"><array><true/></array></plist>"},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder: the clock stands still, so in a shared one the names of the
    // files moved aside would clash.
    QTemporaryDir folder;
    const QString file = folder.path() + "/" + kApp + ".plist";
    const QString aside = file + ".unreadable-20260105-093015";
    WriteRaw(file, c.bytes);
    GlobalMethods::ClearDebugLog();

    FilePreferences p(folder.path());
    // Reading a value is enough to load the domain, and with it to move the bad file aside, before
    // anything is written.
    EXPECT_FALSE(p.CopyValue("ShowUnsafe", kApp));
    EXPECT_EQ(Contents(aside), c.bytes);
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(GlobalMethods::DebugLog().size(), 1);
    EXPECT_TRUE(GlobalMethods::DebugLog().first().contains(aside));

    p.SetValue("ShowUnsafe", PlistValue::NewBoolean(true), kApp);
    ASSERT_TRUE(Sync(p));
    EXPECT_TRUE(FilePreferences(folder.path()).CopyValue("ShowUnsafe", kApp)->BooleanValue());
    EXPECT_EQ(Contents(aside), c.bytes);
    // Neither the write nor the fresh read of the new file adds a line.
    EXPECT_EQ(GlobalMethods::DebugLog().size(), 1);
  }
}

TEST_F(FilePreferencesTest, ApplicationListNamesTheStoredDomainsOnly) {
  FilePreferences p(dir.path());
  for (const QString domain : {"com.tesmer.beta", "NSGlobalDomain", "com.tesmer.alpha"}) {
    p.SetValue("LastVersion", PlistValue::NewString("1.0"), domain);
    ASSERT_TRUE(Sync(p, domain));
  }
  // This domain is never synchronised, so it exists only in memory and must not be listed. The
  // global domain has a file but is left out too.
  p.SetValue("Unsaved", PlistValue::NewInteger(1), "com.tesmer.pending");
  // What else lies in the folder: a left-over work file, a file moved aside,
  // another kind of file and a folder.
  WriteRaw(Path(".com.tesmer.gamma.plist.a1B2c3"), "");
  WriteRaw(Path("com.tesmer.delta.plist.unreadable-20260105-093015"), "");
  WriteRaw(Path("notes.txt"), "");
  // The folder's name ends like that of a domain's file, so the name alone does not decide.
  ASSERT_TRUE(QDir(dir.path()).mkdir("com.tesmer.folder.plist"));

  QStringList domains = p.ApplicationList();
  // Sorted so that the check does not depend on the order in which the folder is read.
  domains.sort();
  EXPECT_EQ(domains, (QStringList{"com.tesmer.alpha", "com.tesmer.beta"}));
}

TEST_F(FilePreferencesTest, SomethingOtherThanAFileIsMovedAsideToo) {
  // The folder in the file's place has something in it, which must still be there under the new
  // name.
  ASSERT_TRUE(QDir(dir.path()).mkpath(kApp + ".plist/inside"));
  FilePreferences p(dir.path());
  EXPECT_FALSE(p.CopyValue("ShowUnsafe", kApp));
  EXPECT_TRUE(QFileInfo(Path(kApp + ".plist.unreadable-20260105-093015/inside")).isDir());
  EXPECT_EQ(GlobalMethods::DebugLog().size(), 1);
  p.SetValue("ShowUnsafe", PlistValue::NewBoolean(true), kApp);
  EXPECT_TRUE(Sync(p));
  EXPECT_TRUE(QFileInfo(Path(kApp + ".plist")).isFile());
}

TEST_F(FilePreferencesTest, FileDamagedByAnotherProcessIsMovedAsideAtTheNextSynchronize) {
  FilePreferences p(dir.path());
  p.SetValue("Kept", PlistValue::NewString("a"), kApp);
  ASSERT_TRUE(Sync(p));
  WriteRaw(Path(kApp + ".plist"), "<plist><dict><key>Kept</key>");
  // The name that the fixed clock leads to is already taken. The earlier file must not be
  // replaced, so the new one gets "-2" at its end.
  WriteRaw(Path(kApp + ".plist.unreadable-20260105-093015"), "an earlier one");
  p.SetValue("Changed", PlistValue::NewString("b"), kApp);
  ASSERT_TRUE(Sync(p));
  EXPECT_EQ(Contents(Path(kApp + ".plist.unreadable-20260105-093015")), "an earlier one");
  EXPECT_EQ(Contents(Path(kApp + ".plist.unreadable-20260105-093015-2")),
            "<plist><dict><key>Kept</key>");
  FilePreferences fresh(dir.path());
  EXPECT_EQ(fresh.CopyValue("Changed", kApp)->StringValue(), "b");
  // Kept was written by the first synchronise and is no longer a pending change, so only Changed
  // is put into the new file.
  EXPECT_FALSE(fresh.CopyValue("Kept", kApp));  // the damaged file's domain starts empty
  EXPECT_EQ(GlobalMethods::DebugLog().size(), 1);
}

TEST_F(FilePreferencesTest, FailedWriteKeepsChangesForTheNextSynchronize) {
  // The preferences folder's own path is a plain file, so no path below it can be opened: ENOTDIR,
  // which is 20 on Linux.
  const QString blocked = Path("not-a-folder");
  WriteRaw(blocked, "a file where the folder should be");
  FilePreferences p(blocked);
  p.SetValue("ShowUnsafe", PlistValue::NewBoolean(false), kApp);
  EXPECT_FALSE(Sync(p));
  auto& sys = static_cast<SimulatedSystemLog&>(Platform::systemLog());
  ASSERT_EQ(sys.Lines().size(), 1);
  EXPECT_TRUE(sys.Lines().first().contains("(20)"))
      << sys.Lines().first().toStdString();  // ENOTDIR
  // The change can still be read from memory although it could not be written.
  EXPECT_FALSE(p.CopyValue("ShowUnsafe", kApp)->BooleanValue());

  QFile::remove(blocked);
  // Nothing is set again after the obstacle is gone, so what is written here is the change kept
  // from the failed attempt.
  ASSERT_TRUE(Sync(p));
  EXPECT_FALSE(FilePreferences(blocked).CopyValue("ShowUnsafe", kApp)->BooleanValue());
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(blocked).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // a folder we create is private
}

TEST_F(FilePreferencesTest, SimulatedFailureLeavesTheDiskAlone) {
  SimulatedPreferences p;
  p.SetValue("Key", PlistValue::NewString("v"), kApp);
  p.SetSynchronizeFails(true);
  EXPECT_FALSE(p.Synchronize(kApp, User::Current, Host::Any));
  EXPECT_FALSE(QFile::exists(p.FilePath(kApp)));
  // A failed synchronise loses nothing: the value is still there, and the next one that succeeds
  // writes it.
  EXPECT_EQ(p.CopyValue("Key", kApp)->StringValue(), "v");
  p.SetSynchronizeFails(false);
  EXPECT_TRUE(p.Synchronize(kApp, User::Current, Host::Any));
  EXPECT_TRUE(QFile::exists(p.FilePath(kApp)));
}

TEST_F(FilePreferencesTest, RefusesWhatItCannotStore) {
  FilePreferences p(dir.path());
  // Each name would lead to a wrong file: none at all, the global domain's own file, one outside
  // or below the folder, or one cut at the zero character. The length 5 keeps that character in
  // the string.
  for (const QString& domain : {QString(), QString(".GlobalPreferences"), QString("../escape"),
                                QString("a/b"), QString::fromLatin1("nul\0x", 5)}) {
    EXPECT_THROW(p.CopyValue("k", domain), InvalidArgumentException) << domain.toStdString();
    EXPECT_THROW(p.SetValue("k", PlistValue::NewBoolean(true), domain), InvalidArgumentException);
  }
  // One value that can be stored beside one that cannot, as a property list has no URL type. The
  // dictionary is refused both as a single value and as a batch, where "ok" would otherwise have
  // been stored by itself.
  PlistRef withUrl = PlistValue::NewDictionary();
  withUrl->SetValue("ok", PlistValue::NewInteger(1));
  withUrl->SetValue("url", PlistValue::NewUrl(QUrl("https://example.org")));
  EXPECT_THROW(p.SetValue("k", withUrl, kApp), InvalidArgumentException);
  EXPECT_THROW(p.SetMultiple(withUrl, {}, kApp), InvalidArgumentException);
  EXPECT_FALSE(p.CopyValue("ok", kApp));  // nothing of a refused batch is stored
  // Only the pair of current user and any host is accepted; here first the user and then the host
  // differs.
  EXPECT_FALSE(p.Synchronize(kApp, User::Any, Host::Any));
  EXPECT_FALSE(p.Synchronize(kApp, User::Current, Host::Current));
}

TEST_F(FilePreferencesTest, StoredContainersAreCopies) {
  FilePreferences p(dir.path());
  PlistRef dict = PlistValue::NewDictionary();
  dict->SetValue("a", PlistValue::NewInteger(1));
  p.SetValue("D", dict, kApp);
  // Changing the caller's dictionary after SetValue, or the one CopyValue returned, must not reach
  // the store: "a" remains alone, so the count is 1 and not 2 or 3.
  dict->SetValue("b", PlistValue::NewInteger(2));  // after storing
  PlistRef copy = p.CopyValue("D", kApp);
  copy->SetValue("c", PlistValue::NewInteger(3));
  EXPECT_EQ(p.CopyValue("D", kApp)->Count(), 1);
}

TEST_F(FilePreferencesTest, SetMultipleSetsThenRemoves) {
  FilePreferences p(dir.path());
  p.SetValue("Old", PlistValue::NewInteger(1), kApp);
  PlistRef batch = PlistValue::NewDictionary();
  batch->SetValue("A", PlistValue::NewInteger(2));
  batch->SetValue("B", PlistValue::NewInteger(3));
  // "B" is both set and removed. It must be gone afterwards, which holds only if the removals come
  // after the settings.
  p.SetMultiple(batch, {"Old", "B"}, kApp);
  ASSERT_TRUE(Sync(p));
  FilePreferences fresh(dir.path());
  EXPECT_EQ(fresh.CopyValue("A", kApp)->IntegerValue(), 2);
  EXPECT_FALSE(fresh.CopyValue("B", kApp));
  EXPECT_FALSE(fresh.CopyValue("Old", kApp));
}

TEST_F(FilePreferencesTest, AFileAboveTheLimitIsUnreadableAndMovedAside) {
  const QString file = Path(kApp + ".plist");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<plist><dict><key>Padding</key><string>");
    // Growing the file by resize reaches one byte more than the limit without building the content
    // in memory.
    ASSERT_TRUE(f.resize(FilePreferences::kLargestFile + 1));
  }
  FilePreferences p(dir.path());
  EXPECT_FALSE(p.CopyValue("Padding", kApp));
  const QString aside = file + ".unreadable-20260105-093015";
  // The whole file is kept when it is moved aside, not just the part up to the limit.
  EXPECT_EQ(QFileInfo(aside).size(), FilePreferences::kLargestFile + 1);
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{"Preferences file " + file +
                                                   " could not be read (it is larger than 16 MB); "
                                                   "it was moved aside to " +
                                                   aside + " and the settings start empty"});
}

TEST_F(FilePreferencesTest, AValueNoSettingCanHoldIsLeftOutNotTheFile) {
  // The year is far beyond what a date value can hold. Only that key is dropped, with a line in
  // the log; ShowUnsafe from the same file is still read.
  WriteRaw(Path(kApp + ".plist"),
           "<plist><dict><key>ShowUnsafe</key><false/>"
           "<key>Far</key><date>584554049253-01-01T00:00:00Z</date></dict></plist>");
  FilePreferences p(dir.path());
  EXPECT_FALSE(p.CopyValue("ShowUnsafe", kApp)->BooleanValue());
  EXPECT_FALSE(p.CopyValue("Far", kApp));
  ASSERT_EQ(GlobalMethods::DebugLog().size(), 1);
  EXPECT_TRUE(GlobalMethods::DebugLog().first().contains("left out 1 value"));
}

TEST_F(FilePreferencesTest, AFolderThatCannotBeMadeIsLoggedWithItsOwnReason) {
  // A link to nowhere has the folder's name: mkdir says so, not the file.
  const QString folder = Path("prefs");
  // Creating a folder where a dangling link stands fails with EEXIST (17), while opening a file
  // through it would fail with ENOENT. The log must give the first reason.
  ASSERT_TRUE(QFile::link(Path("gone/prefs"), folder));
  FilePreferences p(folder);
  p.SetValue("ShowUnsafe", PlistValue::NewBoolean(false), kApp);
  EXPECT_FALSE(Sync(p));
  auto& sys = static_cast<SimulatedSystemLog&>(Platform::systemLog());
  EXPECT_EQ(sys.Lines(), QStringList{"Preferences: could not create the folder " + folder +
                                     ": File exists (17)"});
}

// A write cut short leaves its work file at any age; one that runs holds it.
TEST_F(FilePreferencesTest, LeftOverWorkFilesAreRemovedUnlessAWriteHoldsThem) {
  WriteRaw(Path(".com.tesmer.lumetra.plist.a1B2c3"), "<plist><dict>");
  WriteRaw(Path(".com.tesmer.lumetra.plist.d4E5f6"), "<plist><dict>");
  WriteRaw(Path(kApp + ".plist"), "<plist><dict/></plist>");
  const QByteArray writing = QFile::encodeName(Path(".com.tesmer.lumetra.plist.d4E5f6"));
  // The hold is taken on this descriptor, which therefore stays open until the checks are done.
  const int held = ::open(writing.constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(OwnFiles::Hold(held, writing));
  FilePreferences p(dir.path());
  // The limit is an hour ago, and both work files have just been made. The one nobody holds is
  // removed all the same, so it is the hold and not the age that protects the other.
  EXPECT_EQ(p.RemoveLeftOverTemporaryFiles(QDateTime::currentDateTime().addSecs(-3600)),
            QStringList{".com.tesmer.lumetra.plist.a1B2c3"});
  EXPECT_TRUE(QFile::exists(Path(".com.tesmer.lumetra.plist.d4E5f6")));
  EXPECT_TRUE(QFile::exists(Path(kApp + ".plist")));
  ::close(held);
}

// Changes through SynchronizeSoon are written once per burst, on the
// program's clock; Synchronize and Flush write at once.
TEST_F(FilePreferencesTest, ABurstOfChangesIsWrittenOnce) {
  // Takes the place of the clock from SetUp, because this test has to move the time forward
  // itself.
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  int writesScheduled = 0;
  FilePreferences p(dir.path());
  // The store leaves the timing to this function, which counts the requests and puts each write on
  // the manual clock. Nothing is written until Advance is called or a write is made at once.
  p.DeferWrites([&](qint64 ms, std::function<void()> write) {
    ++writesScheduled;
    Scheduler::CallLater(ms, {&p, "Write"}, std::move(write));
  });
  const QString file = Path(kApp + ".plist");
  for (int i = 0; i < 16; ++i) {
    p.SetValue(QStringLiteral("Key%1").arg(i), PlistValue::NewInteger(i), kApp);
    ASSERT_TRUE(p.SynchronizeSoon(kApp, User::Current, Host::Any));
  }
  EXPECT_FALSE(QFile::exists(file));
  // Sixteen changes, one request: while a write is waiting, further changes join it.
  EXPECT_EQ(writesScheduled, 1);
  clock.Advance(FilePreferences::kWriteDelayMs);
  EXPECT_EQ(FilePreferences(dir.path()).CopyValue("Key15", kApp)->IntegerValue(), 15);

  // What another process wrote meanwhile is kept under the burst's changes.
  FilePreferences theirs(dir.path());
  theirs.SetValue("Theirs", PlistValue::NewBoolean(true), kApp);
  ASSERT_TRUE(Sync(theirs));
  p.SetValue("Key0", PlistValue::NewInteger(100), kApp);
  ASSERT_TRUE(p.SynchronizeSoon(kApp, User::Current, Host::Any));
  // The write is still waiting, yet the other process's value is visible, so SynchronizeSoon has
  // already read the file.
  EXPECT_TRUE(p.CopyValue("Theirs", kApp)->BooleanValue());
  ASSERT_TRUE(p.Flush());
  FilePreferences fresh(dir.path());
  EXPECT_EQ(fresh.CopyValue("Key0", kApp)->IntegerValue(), 100);
  EXPECT_TRUE(fresh.CopyValue("Theirs", kApp)->BooleanValue());
  // One request for each burst: the sixteen keys, then Key0.
  EXPECT_EQ(writesScheduled, 2);
  clock.Advance(FilePreferences::kWriteDelayMs);  // nothing left to write

  // A write that fails is reported by the next change, which tries again.
  const QString blocked = Path("blocked");
  WriteRaw(blocked, "a file where the folder should be");
  FilePreferences q(blocked);
  q.DeferWrites([&](qint64 ms, std::function<void()> write) {
    Scheduler::CallLater(ms, {&q, "Write"}, std::move(write));
  });
  q.SetValue("A", PlistValue::NewInteger(1), kApp);
  // The folder is blocked already, but no write has been tried, so there is no failure to report
  // yet.
  EXPECT_TRUE(q.SynchronizeSoon(kApp, User::Current, Host::Any));
  clock.Advance(FilePreferences::kWriteDelayMs);
  q.SetValue("B", PlistValue::NewInteger(2), kApp);
  // The deferred write had no caller to tell, so its failure shows here.
  EXPECT_FALSE(q.SynchronizeSoon(kApp, User::Current, Host::Any));
  QFile::remove(blocked);
  q.SetValue("C", PlistValue::NewInteger(3), kApp);
  EXPECT_TRUE(q.SynchronizeSoon(kApp, User::Current, Host::Any));
  // The clock has not moved since the last call, so after a failure the write is made at once.
  // "A", set before both failed attempts, is written along with "C".
  EXPECT_EQ(FilePreferences(blocked).CopyValue("A", kApp)->IntegerValue(), 1);
}

}  // namespace
