/*
 * Checks how a launch after an unclean end takes over the system's own crash report: the newest
 * fitting one is read, copied without private values into the crash folder, and remembered by a
 * receipt. The fixture puts a report source over a temporary folder and makes the previous run
 * dirty before each test, since otherwise nothing is imported. Later tests use coredumpctl as the
 * source, first its parser and its calls alone, then the whole path with a shell script. The
 * platform services and the preferences flag are shared by the process, so what a test replaces
 * has to be put back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include "app/StartupHooks.h"
#include "foundation/CorePreferences.h"
#include "platform/crashreports/CrashReportSource.h"
#include "platform/crashreports/ProfileFacts.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/crash/CrashTestSupport.h"

using namespace BugReporter;

namespace {

constexpr double kPreviousStart = 1700000000.0;

class NativeCrashImportTest : public CrashTest {
 protected:
  void SetUp() override {
    CrashTest::SetUp();
    QDir().mkpath(Path("reports"));
    auto source = std::make_unique<FolderCrashReports>(Path("reports"), "Foo");
    // The pointer is taken before ownership moves to Platform, so it is good just until another
    // source is set there.
    Source = source.get();
    Platform::SetCrashReports(std::move(source));
    CorePreferences::HasInitialized = true;
    DirtyPreviousRun();
  }
  void TearDown() override {
    CorePreferences::HasInitialized = false;
    Platform::SetCrashReports(std::make_unique<FolderCrashReports>());
    Platform::SetSandbox(std::make_unique<SimulatedSandbox>());
    Platform::SetSystemInfo(std::make_unique<SimulatedSystemInfo>());
    Platform::SetProfileFacts(std::make_unique<SimulatedProfileFacts>());
    CrashTest::TearDown();
  }

 public:
  // The previous run started at kPreviousStart and left its marker only.
  void DirtyPreviousRun() {
    QDir().mkpath(Crash());
    Write(MarkerPath(), QByteArray(32, 'd') + "\n" + QByteArray::number(kPreviousStart, 'f', 6));
    // The relaunch reads the marker above into memory, and the clean shutdown then removes this
    // launch's own marker and empty crash file. The verdict on the previous run stays, and the
    // folder holds nothing that could be mistaken for an import.
    Relaunch();
    MarkCleanShutdown();
  }
  // A system report with its modification time (and, on most file systems,
  // a creation time of now, after kPreviousStart).
  void SystemReport(const QString& name, const QByteArray& text,
                    double modified = kPreviousStart + 60) {
    Write(Path("reports/" + name), text);
    // The first value is the access time, the second the modification time, both in whole seconds.
    // The creation time cannot be set this way.
    const struct timeval times[2] = {{static_cast<time_t>(modified), 0},
                                     {static_cast<time_t>(modified), 0}};
    ::utimes(QFile::encodeName(Path("reports/" + name)).constData(), times);
  }
  QStringList Copies() const { return QDir(Crash()).entryList({"CrashReport_*.txt"}, QDir::Files); }
  QStringList Receipts() const {
    return QDir(Crash()).entryList({"NativeImport_*.receipt"}, QDir::Files);
  }
  FolderCrashReports* Source = nullptr;
};

TEST_F(NativeCrashImportTest, TheNewestReportIsCopiedOnceWithAReceipt) {
  // Modified 50 seconds before the other report, which is what makes it the older one. The two
  // names also show both accepted separators and endings.
  SystemReport("Foo-2024-05-01-101010.ips", "older", kPreviousStart + 10);
  SystemReport("Foo_2024-05-01-101011_host.crash", "newest report");
  ImportNativeCrashReport();
  ASSERT_EQ(Copies().size(), 1);
  const QString copy = Copies().first();
  EXPECT_TRUE(QRegularExpression("^CrashReport_[0-9A-F]{32}\\.txt$").match(copy).hasMatch());
  ASSERT_EQ(Receipts().size(), 1);
  // The digest is the part of the receipt's name between the first underscore and the first dot.
  const QString digest = Receipts().first().section('_', 1).section('.', 0, 0);
  // Name and content repeat the same digest, which is how an edited receipt can be recognised
  // further down.
  EXPECT_EQ(Read(Crash(Receipts().first())), digest.toUtf8());
  EXPECT_EQ(Read(Path("reports/Foo-2024-05-01-101010.ips")), "older") << "never changed";
  EXPECT_TRUE(DebugLines().isEmpty());

  // The digest is the SHA-256 of the report's identity.
  struct statx st {};
  ::statx(AT_FDCWD, QFile::encodeName(Path("reports/Foo_2024-05-01-101011_host.crash")).constData(),
          0, STATX_BASIC_STATS | STATX_BTIME, &st);
  const auto seconds = [](const struct statx_timestamp& t) {
    return QString::number(t.tv_sec + t.tv_nsec / 1e9, 'f', 6);
  };
  // Five parts make the identity: name, creation time, modification time, size (13 bytes for
  // "newest report") and a hash of the content. A zero character joins them; no file name can
  // contain one, so the parts cannot run together. Without a creation time the second part is a
  // plain zero.
  const QString identity =
      QStringList{"Foo_2024-05-01-101011_host.crash",
                  (st.stx_mask & STATX_BTIME) ? seconds(st.stx_btime) : "0.000000",
                  seconds(st.stx_mtime), "13",
                  QCryptographicHash::hash("newest report", QCryptographicHash::Sha256).toHex()}
          .join(QChar(0));
  EXPECT_EQ(digest,
            QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());

  // The same report again at the next launch: the receipt stops it.
  DirtyPreviousRun();
  ImportNativeCrashReport();
  EXPECT_EQ(Copies().size(), 1);
  // An edited receipt does not count.
  Write(Crash(Receipts().first()), "edited");
  DirtyPreviousRun();
  ImportNativeCrashReport();
  // The second import adds a file instead of overwriting the first, because the copy's name does
  // not depend on the report. The receipt's name does, so that file is written again with its
  // proper content.
  EXPECT_EQ(Copies().size(), 2);
  EXPECT_EQ(Read(Crash(Receipts().first())), digest.toUtf8());
}

// The system's report names the user, the machine, the home folder and
// addresses: what is copied, and what an older copy offers, names none.
TEST_F(NativeCrashImportTest, TheCopyAndThePendingTextHoldNoPrivateValues) {
  auto system = std::make_unique<SimulatedSystemInfo>();
  system->machine.hostName = "studio";
  system->userShortName = "jdoe";
  system->userFullName = "Jane Doe";
  system->homeFolder = "/home/jdoe";
  Platform::SetSystemInfo(std::move(system));
  auto facts = std::make_unique<SimulatedProfileFacts>();
  // The hardware and network addresses in the report differ from these, so they have to be
  // recognised by their form, as does the mail address. The names, the host and the home folder
  // are known values.
  facts->interfaces = {{"192.168.1.20", "AA:BB:CC:DD:EE:FF", "255.255.255.0"}};
  Platform::SetProfileFacts(std::move(facts));
  const QByteArray report =
      "PID: 4242 (lumetra)\nUID: 1000 (jdoe)\nHostname: studio\n"
      "Executable: /home/jdoe/bin/lumetra\nCommand Line: lumetra --to jane.doe@example.org\n"
      "Message: Process 4242 (lumetra) of user Jane Doe dumped core on 10.1.2.3.\n"
      "Link: aa:bb:cc:dd:ee:01: up\n";
  // Process and user numbers stay, and so does the path below the home folder. That folder goes as
  // one value: replacing the short user name first would have left "/home/" in front.
  const QString safe =
      "PID: 4242 (lumetra)\nUID: 1000 ((removed))\nHostname: (removed)\n"
      "Executable: (removed)/bin/lumetra\nCommand Line: lumetra --to (removed)\n"
      "Message: Process 4242 (lumetra) of user (removed) dumped core on (removed).\n"
      "Link: (removed): up\n";
  SystemReport("Foo-2024-05-01-101010.crash", report);
  ImportNativeCrashReport();
  ASSERT_EQ(Copies().size(), 1);
  EXPECT_EQ(QString::fromUtf8(Read(Crash(Copies().first()))), safe);

  // This takes the copy and its receipt away, so the text gathered below comes from the
  // hand-written file alone.
  QDir(Crash()).removeRecursively();
  QDir().mkpath(Crash());
  Relaunch();
  // The raw report lies under a copy's name and has not passed through the import, so the values
  // have to be removed while the pending text is gathered.
  Write(Crash("CrashReport_older.txt"), report);
  LoadPendingReports();
  EXPECT_EQ(PendingCrashText(), "\n------> CrashReport_older.txt <------\n" + safe + "\n");
}

TEST_F(NativeCrashImportTest, OnlyTheProgramsOwnReportsAreCandidates) {
  // In turn: the name in lower case, another program whose name begins the same, no date after the
  // hyphen, a wrong ending, and no date at all.
  const char* notCandidates[] = {"foo-2024-05-01-101010.ips", "Foo Agent-2024-05-01.ips",
                                 "Foo-x.ips", "Foo-2024.txt", "Foo.ips"};
  for (const char* name : notCandidates) SystemReport(name, "not mine");
  // A folder with a perfectly fitting name is not a report either.
  QDir().mkpath(Path("reports/Foo-2024-05-01-000000.ips"));
  QDir().mkpath(Path("reports/sub"));
  SystemReport("sub/Foo-2024-05-01-000001.ips", "in a sub-folder");
  Write(Path("work/target"), "linked");
  ::symlink(QFile::encodeName(Path("work/target")).constData(),
            QFile::encodeName(Path("reports/Foo-2024-05-01-000002.ips")).constData());
  ImportNativeCrashReport();
  EXPECT_TRUE(Copies().isEmpty());
  // The ending is accepted in either case, though the program's name is not. This copy also shows
  // that importing was possible all along, so the names and kinds above were what kept those
  // entries out.
  SystemReport("Foo-2024-05-01-101010.IPS", "mine");
  ImportNativeCrashReport();
  ASSERT_EQ(Copies().size(), 1);
  EXPECT_EQ(Read(Crash(Copies().first())), "mine");
}

// Whether anything is imported, from the previous run and the report.
TEST_F(NativeCrashImportTest, ImportRules) {
  struct Row {
    const char* what;
    // Runs after the previous run has been made dirty and before the report is written; a null
    // function leaves the usual conditions.
    std::function<void(NativeCrashImportTest&)> arrange;
    // The limit is inclusive: 16 * 1024 * 1024 = 16,777,216 bytes are copied and one more is not.
    qsizetype size;
    bool copied;
    // Tells whether the reports were looked for at all. A clean quit, a covering crash file, the
    // sandbox and missing preferences stop the import before that; a wrong size can be seen just
    // afterwards.
    bool listed;
  } rows[] = {
      {"a report of 1 byte", nullptr, 1, true, true},
      {"exactly 16 MiB", nullptr, 16777216, true, true},
      {"empty", nullptr, 0, false, true},
      {"one byte over 16 MiB", nullptr, 16777217, false, true},
      {"the previous run quit cleanly",
       [](NativeCrashImportTest& t) {
         QFile::remove(t.MarkerPath());
         t.Relaunch();
       },
       10, false, false},
      {"its crash file covers it",
       [](NativeCrashImportTest& t) {
         t.Write(t.MarkerPath(), QByteArray(32, 'd') + "\n" + QByteArray::number(kPreviousStart));
         t.Write(t.Crash("RuntimeCrash_" + QString(32, 'd') + ".txt"), "handled");
         t.Relaunch();
       },
       10, false, false},
      {"sandboxed",
       [](NativeCrashImportTest&) {
         auto sandbox = std::make_unique<SimulatedSandbox>();
         sandbox->entitlement = true;
         Platform::SetSandbox(std::move(sandbox));
       },
       10, false, false},
      {"preferences not loaded",
       [](NativeCrashImportTest&) { CorePreferences::HasInitialized = false; }, 10, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Copies and receipts of the row before would distort the count below.
    QDir(Crash()).removeRecursively();
    QDir(Path("reports")).removeRecursively();
    QDir().mkpath(Path("reports"));
    DirtyPreviousRun();
    // The count starts here, so listings made for earlier rows do not show.
    Source->listings = 0;
    if (row.arrange) row.arrange(*this);
    SystemReport("Foo-2024-05-01-101010.crash", QByteArray(row.size, 'r'));
    ImportNativeCrashReport();
    EXPECT_EQ(Copies().size(), row.copied ? 1 : 0);
    EXPECT_EQ(Source->listings > 0, row.listed);
    // No row says anything in the log, not even those refused for their size.
    EXPECT_TRUE(DebugLines().isEmpty());
    // Two rows change these shared settings; left as they are, they would block the import in the
    // rows that follow.
    CorePreferences::HasInitialized = true;
    Platform::SetSandbox(std::make_unique<SimulatedSandbox>());
  }
}

TEST_F(NativeCrashImportTest, AReportOlderThanThePreviousSessionIsIgnored) {
  // Creation time is now; a report created before the previous start needs a
  // previous start in the future.
  Write(MarkerPath(), QByteArray(32, 'd') + "\n" + QByteArray::number(4102444800.0, 'f', 6));
  Relaunch();
  MarkCleanShutdown();
  // Modified 100 seconds after the previous start, 4102444900 against 4102444800, so the
  // modification time alone would let it in. Its creation time is what rules it out.
  SystemReport("Foo-2024-05-01-101010.crash", "old", 4102444900.0);
  ImportNativeCrashReport();
  EXPECT_TRUE(Copies().isEmpty());
}

TEST_F(NativeCrashImportTest, AReportThatChangesWhileReadIsLeftForTheNextLaunch) {
  SystemReport("Foo-2024-05-01-101010.crash", "growing");
  // The hook runs once the content has been read, before the report is checked again. The file
  // grows from 7 to 12 bytes there, so the text already read no longer matches it.
  Source->afterRead = [this] {
    Write(Path("reports/Foo-2024-05-01-101010.crash"), "grown longer");
  };
  ImportNativeCrashReport();
  EXPECT_TRUE(Copies().isEmpty());
  EXPECT_EQ(DebugLines(), QStringList{"The native crash report is still changing; its original was "
                                      "preserved for the next launch."});
}

TEST_F(NativeCrashImportTest, AReportReplacedBehindTheReaderIsNotCopied) {
  // This text and its replacement are both 5 bytes long and were modified in the same second, so
  // comparing size and modification time before and after the read would not notice the exchange.
  SystemReport("Foo-2024-05-01-101010.crash", "first", kPreviousStart + 60);
  // Another file moved into its place: same name, size and times.
  SystemReport("other", "other", kPreviousStart + 60);
  Source->afterRead = [this] {
    ::rename(QFile::encodeName(Path("reports/other")).constData(),
             QFile::encodeName(Path("reports/Foo-2024-05-01-101010.crash")).constData());
  };
  ImportNativeCrashReport();
  EXPECT_TRUE(Copies().isEmpty());
  // Unlike a report that is still growing, an exchanged one is dropped without a word in the log.
  EXPECT_TRUE(DebugLines().isEmpty());
}

// coredumpctl's records: only this program's, named from numbers alone, so a
// hostile executable name never becomes part of a file name.
TEST(CoredumpCrashReportsTest, RecordsOfOtherProgramsAndHostileNamesAreLeftOut) {
  const QByteArray json = R"([
    {"time": 1700000000123456, "pid": 4242, "uid": 1000, "sig": 11, "exe": "/usr/bin/lumetra"},
    {"time": 1700000001000000, "pid": 77, "sig": 6, "exe": "/usr/bin/lumetra/../../etc/passwd\n"},
    {"time": 1700000002000000, "pid": 78, "sig": 6, "exe": "/usr/bin/other"},
    {"time": 0, "pid": 79, "exe": "/usr/bin/lumetra"},
    {"pid": "x", "exe": "/usr/bin/lumetra"}
  ])";
  // The path is compared as a whole: the second record begins with the right path but goes on, so
  // it is left out. The fourth has no usable time, and the fifth has a text for its process number
  // and no time.
  const QList<CoredumpCrashReports::Record> records =
      CoredumpCrashReports::ParseRecords(json, "/usr/bin/lumetra");
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].pid, 4242);
  // The name is built from the program name passed in, the time in microseconds and the process
  // number; nothing in it comes from the record's path.
  EXPECT_EQ(CoredumpCrashReports::NameOf("lumetra", records[0]),
            "lumetra-1700000000123456-4242.crash");
  // Output that cannot be parsed counts as no records, not as an error.
  EXPECT_TRUE(CoredumpCrashReports::ParseRecords("not json", "/usr/bin/lumetra").isEmpty());
}

// Numbers that are no whole process id or time, or lie outside a 64-bit
// integer, are refused rather than converted.
TEST(CoredumpCrashReportsTest, NumbersOutOfRangeOrNotWholeAreRefused) {
  struct Row {
    // Both values are pasted into the JSON unquoted, so a row can also supply a string, null or an
    // exponent.
    const char* time;
    const char* pid;
    bool kept;
  };
  // A signed 64-bit integer ends near 9.22e18, so 9.3e18 is just over it, and 1.5e19 would fit an
  // unsigned one alone. Converting such a double to an integer is undefined in C++, so the range
  // has to be tested first.
  const Row rows[] = {
      {"1700000000123456", "4242", true},
      {"1700000000123456", "1e300", false},
      {"1700000000123456", "-1e300", false},
      {"1700000000123456", "9.3e18", false},
      {"1700000000123456", "4242.5", false},
      {"1700000000123456", "\"4242\"", false},
      {"1700000000123456", "null", false},
      {"1e300", "4242", false},
      {"1.5e19", "4242", false},
      {"1700000000123456.5", "4242", false},
  };
  for (const Row& row : rows) {
    const QByteArray json = QByteArray(R"([{"exe": "/usr/bin/lumetra", "time": )") + row.time +
                            R"(, "pid": )" + row.pid + "}]";
    const QList<CoredumpCrashReports::Record> records =
        CoredumpCrashReports::ParseRecords(json, "/usr/bin/lumetra");
    ASSERT_EQ(records.size(), row.kept ? 1 : 0) << json.constData();
    if (row.kept) {
      EXPECT_EQ(records[0].pid, 4242);
      EXPECT_EQ(records[0].timeMicroseconds, 1700000000123456);
    }
  }
}

TEST(CoredumpCrashReportsTest, RunsTheToolWithArgumentsAndReadsTheRecordOnce) {
  QList<QStringList> calls;
  // The runner is shared by the process, so it is kept here and put back at the end.
  const PlatformToolRunner saved = platformToolRunner();
  platformToolRunner() = [&](const QString& tool, const QStringList& arguments, int limit) {
    // The limit is noted as "1" when it is positive, which checks that one was given without
    // fixing its value.
    calls << (QStringList{tool, QString::number(limit > 0)} + arguments);
    if (arguments.contains("list"))
      return std::optional<QByteArray>(
          R"([{"time": 1700000000500000, "pid": 12, "exe": "/opt/lumetra"}])");
    return std::optional<QByteArray>("PID: 12\nSignal: 11 (SEGV)\n");
  };
  CoredumpCrashReports source("/opt/lumetra", "/usr/bin/coredumpctl");
  // The start is cut to a whole second for the tool, so the record from 1700000000.5 is returned
  // although it lies before 1700000000.9. The exact comparison is left to the caller.
  const QList<CrashReportEntry> entries = source.Entries(1700000000.9);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].name, "lumetra-1700000000500000-12.crash");
  const std::optional<CrashReportAttributes> attributes = source.Attributes(entries[0].path);
  ASSERT_TRUE(attributes);
  // The size is that of the text the tool prints, 8 + 18 bytes for its two lines, so asking for
  // the attributes already fetches the record.
  EXPECT_EQ(attributes->size, 26);
  EXPECT_DOUBLE_EQ(attributes->creationSeconds, 1700000000.5);
  EXPECT_EQ(source.Read(entries[0].path, 100), QByteArray("PID: 12\nSignal: 11 (SEGV)\n"));
  // 26 bytes exceed the limit of 10, and the answer is nothing instead of a shortened text.
  EXPECT_FALSE(source.Read(entries[0].path, 10));
  // One call for the list and one for the record: both reads used the text fetched for the
  // attributes.
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0], (QStringList{"/usr/bin/coredumpctl", "1", "--no-pager", "--json=short",
                                   "--since=@1700000000", "list", "/opt/lumetra"}));
  // The window of one second around the record's time keeps out an older or later process that had
  // the same number.
  EXPECT_EQ(calls[1], (QStringList{"/usr/bin/coredumpctl", "1", "--no-pager", "--since=@1700000000",
                                   "--until=@1700000001", "info", "12"}));
  // With no tool named, the source may find one on the search path, so being available is wrong
  // just where the path holds none.
  EXPECT_FALSE(CoredumpCrashReports("/opt/lumetra", "").Available() &&
               QStandardPaths::findExecutable("coredumpctl").isEmpty());
  platformToolRunner() = saved;
}

// The real backend through the program's tool runner, with a stand-in for
// coredumpctl that answers like it and notes how it was called.
TEST_F(NativeCrashImportTest, SystemdCoredumpRecordsAreImportedThroughTheToolRunner) {
  const QString tool = Path("work/coredumpctl");
  // The script notes its arguments, one line per call, in a file beside itself, and fails on
  // anything but the two expected commands. It needs the execute permission set below, since the
  // real runner starts it as a program.
  Write(tool,
        "#!/bin/sh\n"
        "echo \"$*\" >> \"$(dirname \"$0\")/calls\"\n"
        "case \" $* \" in\n"
        "  *' list '*) echo '[{\"time\": 1700000100000000, \"pid\": 12, \"exe\": "
        "\"/opt/lumetra\"}]' ;;\n"
        "  *' info '*) printf 'PID: 12 (lumetra)\\nSignal: 11 (SEGV)\\n' ;;\n"
        "  *) exit 1 ;;\n"
        "esac\n");
  ::chmod(QFile::encodeName(tool).constData(), 0700);
  const PlatformToolRunner saved = platformToolRunner();
  platformToolRunner() = &Startup::RunPlatformTool;
  // This replaces the fixture's folder source, so Source must not be used from here on.
  Platform::SetCrashReports(std::make_unique<CoredumpCrashReports>("/opt/lumetra", tool));

  ImportNativeCrashReport();
  ASSERT_EQ(Copies().size(), 1);
  EXPECT_EQ(Read(Crash(Copies().first())), "PID: 12 (lumetra)\nSignal: 11 (SEGV)\n");
  EXPECT_EQ(Receipts().size(), 1);
  // The first call starts from the previous run's start, the second from the record's own second,
  // 1700000100, up to the next one.
  EXPECT_EQ(QString::fromUtf8(Read(Path("work/calls"))).split('\n', Qt::SkipEmptyParts),
            (QStringList{"--no-pager --json=short --since=@1700000000 list /opt/lumetra",
                         "--no-pager --since=@1700000100 --until=@1700000101 info 12"}));
  // The next launch after another unclean end: the receipt holds.
  DirtyPreviousRun();
  // A new source stands for a new process, as the old one keeps the record it has read. The
  // receipt holds because the same record gives the same identity again.
  Platform::SetCrashReports(std::make_unique<CoredumpCrashReports>("/opt/lumetra", tool));
  ImportNativeCrashReport();
  EXPECT_EQ(Copies().size(), 1);
  platformToolRunner() = saved;
}

}  // namespace
