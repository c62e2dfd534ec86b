/*
 * Tests crash capture across launches: one launch leaves a marker and perhaps a crash file, and
 * Relaunch() clears the in-memory state and judges the previous run from the disk. Some tests
 * arrange the folder by hand; others let a forked child really crash, because the handlers end the
 * process. Where Initialize() runs before EXPECT_EXIT, parent and child share one session
 * identifier, so the parent can read the file its child wrote. The text and report builders are
 * also called directly, without a folder.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QRegularExpression>
#include <QTemporaryFile>
#include <chrono>
#include <cstdint>

#include "app/TerminationSignals.h"
#include "base/RuntimeException.h"
#include "platform/crashreports/FatalSignals.h"
#include "platform/crashreports/PrivateFolder.h"
#include "services/crash/CrashTestSupport.h"
#include "support/ScopedSignals.h"

using namespace BugReporter;

namespace {

// This is the form a launch writes, narrower than what one accepts: the classification table below
// also takes an upper-case identifier and a time such as "7".
const QRegularExpression kMarkerForm("^[0-9a-f]{32}\n[0-9]+\\.[0-9]{6}$");

TEST_F(CrashTest, FirstLaunchMakesAnOwnerOnlyFolderAndWritesTheMarker) {
  Initialize();
  EXPECT_EQ(Mode(Crash()), 0700);
  EXPECT_EQ(Mode(MarkerPath()), 0600);
  const QString marker = QString::fromUtf8(Read(MarkerPath()));
  EXPECT_TRUE(kMarkerForm.match(marker).hasMatch()) << marker.toStdString();
  EXPECT_EQ(marker.section('\n', 0, 0), CurrentSessionID());
  // This launch found no marker when it started, so there is no previous run to call dirty,
  // although its own marker now exists.
  EXPECT_FALSE(PreviousDirty());
  EXPECT_FALSE(PreviousHandled());
}

TEST_F(CrashTest, OrderlyQuitRemovesTheMarkerAndTheUnusedCrashFile) {
  Initialize();
  // The crash file exists, empty, from Initialize() on. Its presence alone therefore says nothing
  // about a crash; its content does.
  const QString crashFile = "RuntimeCrash_" + CurrentSessionID() + ".txt";
  EXPECT_TRUE(CrashEntries().contains(crashFile)) << "opened ahead";
  MarkCleanShutdown();
  EXPECT_TRUE(CrashEntries().isEmpty()) << CrashEntries().join(",").toStdString();
  MarkCleanShutdown();  // a second quit finds nothing to do
  // Relaunch() resets the state held in memory, so the verdict below can come from the disk alone.
  Relaunch();
  EXPECT_FALSE(PreviousDirty());
}

// A run ended by SIGKILL never reaches the clean quit: its empty crash file
// goes at the next launch, and nothing else does.
TEST_F(CrashTest, TheNextLaunchRemovesOnlyOurOwnEmptyCrashFiles) {
  Initialize();
  const QString killed = "RuntimeCrash_" + CurrentSessionID() + ".txt";
  ASSERT_TRUE(CrashEntries().contains(killed));
  // One hexadecimal digit repeated 32 times makes a well-formed name, so these files differ from
  // our own leftovers just by what is arranged for each.
  const auto name = [](char digit) { return "RuntimeCrash_" + QString(32, digit) + ".txt"; };
  Write(Path("work/outside.txt"), "");
  // The link has a fitting name and leads to an empty regular file. A check that followed it would
  // take it for an unused crash file.
  ASSERT_EQ(::symlink(QFile::encodeName(Path("work/outside.txt")).constData(),
                      QFile::encodeName(Crash(name('b'))).constData()),
            0);
  Write(Crash(name('c')), "Tesmer handled crash");
  Write(Crash(name('d')), "");
  // Giving a file away needs privileges. Without them chown fails, the file stays ours and has to
  // be removed. A process already running as 65534 could succeed without changing the owner, hence
  // the second condition.
  const bool foreignOwner =
      ::chown(QFile::encodeName(Crash(name('d'))).constData(), 65534, 65534) == 0 &&
      ::geteuid() != 65534;
  QDir().mkpath(Crash(name('e')));
  Write(Crash("notes.txt"), "");
  // Each name misses the pattern in one way: 31 digits, a digit outside a to f, something after
  // ".txt", something before the prefix, and a prefix in lower case.
  const QStringList notOurs = {"RuntimeCrash_" + QString(31, 'a') + ".txt",
                               "RuntimeCrash_" + QString(32, 'g') + ".txt", name('f') + ".bak",
                               "x" + name('f'), "runtimecrash_" + QString(32, 'f') + ".txt"};
  for (const QString& other : notOurs) Write(Crash(other), "");

  Relaunch();
  const QStringList entries = CrashEntries();
  EXPECT_FALSE(entries.contains(killed));
  EXPECT_TRUE(entries.contains("RuntimeCrash_" + CurrentSessionID() + ".txt")) << "this run's";
  for (const QString& kept : QStringList{name('b'), name('c'), name('e'), "notes.txt"} + notOurs)
    EXPECT_TRUE(entries.contains(kept)) << kept.toStdString();
  // Comparing with foreignOwner covers both outcomes: another user's empty file stays, our own
  // goes.
  EXPECT_EQ(entries.contains(name('d')), foreignOwner);
  EXPECT_TRUE(QFileInfo::exists(Path("work/outside.txt")));
}

// The watchdog ended a run whose quit hung: the next launch logs it and
// offers no crash report; after a clean quit it leaves no marker behind.
TEST_F(CrashTest, AForcedEndIsLoggedAndNotTakenForACrash) {
  Initialize();
  // The marker stays in the folder and gains a note, so the next launch has to read that note to
  // tell this end from a crash.
  MarkForcedEnd();
  Relaunch();
  EXPECT_FALSE(PreviousDirty());
  // Gathering comes first, so that an empty text below means nothing was found, not that nobody
  // looked.
  LoadPendingReports();
  EXPECT_FALSE(HasUnreportedDirtyShutdown());
  EXPECT_TRUE(PendingCrashText().isEmpty());
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "The previous run was ended because its quit did not finish in time; it did not crash."))
      << GlobalMethods::DebugLog().join('\n').toStdString();

  MarkCleanShutdown();
  // This is the order when the watchdog fires just after the quit has finished. A marker written
  // again here would make a completed quit look like an overrun one.
  MarkForcedEnd();
  EXPECT_TRUE(CrashEntries().isEmpty()) << CrashEntries().join(",").toStdString();
  Relaunch();
  EXPECT_FALSE(PreviousDirty());
}

TEST_F(CrashTest, AMarkerOfALaterLaunchStays) {
  Initialize();
  const QByteArray other = QByteArray(32, 'b') + "\n1.000000";
  Write(MarkerPath(), other);
  // The quit compares the marker with its own session before removing it. Without that, a program
  // that ends late would delete the marker of a launch still running.
  MarkCleanShutdown();
  EXPECT_EQ(Read(MarkerPath()), other);
}

// What the previous run left, and how this launch takes it.
TEST_F(CrashTest, PreviousRunIsClassifiedFromItsMarkerAndCrashFile) {
  const QString id(32, 'a');
  const QString upper(32, 'A');
  // Each row is a folder as the previous run might leave it, with the verdict expected from it.
  // The crash file counts for a run when its name carries the identifier in that run's marker.
  struct Row {
    const char* what;
    QByteArray marker;  // empty: none
    bool markerIsFolder;
    // An empty name means no crash file at all; a name with an empty text makes an empty file,
    // which is not a report.
    QString crashName;
    QByteArray crash;
    // A marker file makes the run dirty even when it cannot be parsed. An exact third line
    // "ForcedEnd" clears that, unless the crash file has content: then the run is dirty and
    // handled. "ForcedEnds" clears nothing.
    bool dirty, handled;
    // The second line is read as a leading number, with blanks and a sign allowed before it and
    // other text after it: " \t+.5s" gives 0.5 and "-3." gives -3, while "soon" and "-." give 0.
    double time;
  } rows[] = {
      {"no marker", "", false, "", "", false, false, 0},
      {"a folder in its place", "", true, "", "", false, false, 0},
      {"not an identifier", "abc\n5.5", false, "", "", true, false, 0},
      {"too large", QByteArray(2000, 'a'), false, "", "", true, false, 0},
      {"no time", id.toUtf8(), false, "", "", true, false, 0},
      {"time not a number", id.toUtf8() + "\nsoon", false, "", "", true, false, 0},
      {"a sign and a point only", id.toUtf8() + "\n-.", false, "", "", true, false, 0},
      {"time after blanks, before a unit", id.toUtf8() + "\n \t+.5s", false, "", "", true, false,
       0.5},
      {"negative time", id.toUtf8() + "\n-3.", false, "", "", true, false, -3},
      {"no crash file", id.toUtf8() + "\n1700000000.250000", false, "", "", true, false,
       1700000000.25},
      {"empty crash file", id.toUtf8() + "\n12.5", false, "RuntimeCrash_" + id + ".txt", "", true,
       false, 12.5},
      {"crash file", id.toUtf8() + "\n12.5", false, "RuntimeCrash_" + id + ".txt", "x", true, true,
       12.5},
      {"upper-case identifier", upper.toUtf8() + "\n7", false, "RuntimeCrash_" + upper + ".txt",
       "x", true, true, 7},
      {"ended as its quit overran", id.toUtf8() + "\n12.5\nForcedEnd", false,
       "RuntimeCrash_" + id + ".txt", "", false, false, 12.5},
      {"a report besides the forced end", id.toUtf8() + "\n12.5\nForcedEnd", false,
       "RuntimeCrash_" + id + ".txt", "x", true, true, 12.5},
      {"another third line", id.toUtf8() + "\n12.5\nForcedEnds", false, "", "", true, false, 12.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The last row's Relaunch() left its own marker and empty crash file, which would otherwise
    // become this row's previous run.
    QDir(Crash()).removeRecursively();
    QDir().mkpath(Crash());
    if (row.markerIsFolder) QDir().mkpath(MarkerPath());
    if (!row.marker.isEmpty()) Write(MarkerPath(), row.marker);
    if (!row.crashName.isEmpty()) Write(Crash(row.crashName), row.crash);
    Relaunch();
    EXPECT_EQ(PreviousDirty(), row.dirty);
    EXPECT_EQ(PreviousHandled(), row.handled);
    EXPECT_DOUBLE_EQ(PreviousSessionTime(), row.time);
    // A folder in the marker's place is never replaced.
    EXPECT_EQ(QFileInfo(MarkerPath()).isDir(), row.markerIsFolder);
  }
}

TEST_F(CrashTest, IdentifiersAreThirtyTwoHexadecimalDigits) {
  const QString good(32, 'f');
  EXPECT_TRUE(IsSessionIdentifier(good));
  EXPECT_TRUE(IsSessionIdentifier(QString(32, 'F')));
  // Besides the wrong lengths and the wrong digit, the list holds 32 good digits followed by a
  // line break. A pattern ending in "$" would accept that, because "$" also matches before a final
  // newline.
  for (const QString& bad :
       {QString(), QString(31, 'a'), QString(33, 'a'), QString(31, 'a') + "g",
        " " + QString(31, 'a'), QString(31, 'a') + "\n", QString(32, 'a') + "\n",
        QString(32, 'a') + "\r\n", "\n" + QString(32, 'a')})
    EXPECT_FALSE(IsSessionIdentifier(bad)) << bad.toStdString();
}

TEST_F(CrashTest, OwnedFilesAreReadAndWrittenOnlyDirectlyInTheFolderAndNeverThroughALink) {
  Initialize();
  Write(Path("work/outside.txt"), "outside");
  ASSERT_EQ(::symlink(QFile::encodeName(Path("work/outside.txt")).constData(),
                      QFile::encodeName(Crash("link.txt")).constData()),
            0);
  QDir().mkpath(Crash("sub"));
  Write(Crash("sub/inner.txt"), "inner");
  Write(Crash("four.txt"), "four");
  const FolderItem folder(Crash());

  // The limit is inclusive and counts the whole file: 4 bytes pass a limit of 4, while a limit of
  // 3 gives nothing instead of "fou". The empty result looks the same as that of an empty file.
  EXPECT_EQ(ReadOwnedText(folder.Child("four.txt"), 4), "four");
  EXPECT_EQ(ReadOwnedText(folder.Child("four.txt"), 3), "") << "one byte over the limit";
  EXPECT_EQ(ReadOwnedText(folder.Child("four.txt"), 0), "");
  // A limit of 100 is ample for both files, so these refusals come from the place and the link,
  // not from the size.
  EXPECT_EQ(ReadOwnedText(FolderItem(Crash("sub/inner.txt")), 100), "");
  EXPECT_EQ(ReadOwnedText(folder.Child("link.txt"), 100), "");

  EXPECT_FALSE(WriteOwnedText(folder.Child("link.txt"), "changed"));
  // The refusal has to come before the file is opened for truncation, or the link's target would
  // now be empty.
  EXPECT_EQ(Read(Path("work/outside.txt")), "outside");
  EXPECT_FALSE(WriteOwnedText(FolderItem(Path("work/new.txt")), "x"));
  EXPECT_FALSE(QFile::exists(Path("work/new.txt")));
  EXPECT_FALSE(WriteOwnedText(folder.Child("sub"), "x"));
  // The text goes out as UTF-8, so one accented letter becomes the two bytes compared below, and
  // the newline stays a single byte.
  EXPECT_TRUE(WriteOwnedText(folder.Child("new.txt"), QString::fromUtf8("é\n")));
  EXPECT_EQ(Read(Crash("new.txt")), QByteArray("\xc3\xa9\n"));
  EXPECT_EQ(Mode(Crash("new.txt")), 0600);
  // Without truncation the file would now read "4our".
  EXPECT_TRUE(WriteOwnedText(folder.Child("four.txt"), "4")) << "an existing file is truncated";
  EXPECT_EQ(Read(Crash("four.txt")), "4");
}

// A crash folder that is a link or belongs to someone else switches crash
// capture off: nothing is written there, and the program still starts.
TEST_F(CrashTest, ACrashFolderThatIsALinkOrAnotherUsersIsNotUsed) {
  // Turning itself off is said in one line of the debug log.
  const auto saidOnce = [](const QString& line) {
    // The lines are taken before the log is cleared, so each check sees what was said since the
    // one before. Comparing whole lists also fails on a repeated or an additional line.
    const QStringList lines = DebugLines();
    GlobalMethods::ClearDebugLog();
    return lines == QStringList{line}
               ? ::testing::AssertionSuccess()
               : ::testing::AssertionFailure() << lines.join("|").toStdString();
  };
  GlobalMethods::ClearDebugLog();
  QDir().mkpath(Path("data/com.tesmer.lumetra"));
  QDir().mkpath(Path("work/elsewhere"));
  ASSERT_EQ(::symlink(QFile::encodeName(Path("work/elsewhere")).constData(),
                      QFile::encodeName(Crash()).constData()),
            0);
  // The link leads to an ordinary folder that could be used, so it is the link itself that
  // switches capture off.
  Initialize();
  EXPECT_TRUE(CrashFolder().IsNone());
  EXPECT_TRUE(Entries(Path("work/elsewhere")).isEmpty());
  // With no crash folder accepted, a write is refused even at the place the link leads to.
  EXPECT_FALSE(WriteOwnedText(FolderItem(Path("work/elsewhere/x.txt")), "x"));
  EXPECT_TRUE(saidOnce("Crash capture is off: the \"Crash Reports\" folder is a link."));

  // Removing the link leaves its target alone; a real folder then takes its place.
  QFile::remove(Crash());
  QDir().mkpath(Crash());
  if (::geteuid() == 0) {  // only root can give a folder away
    ASSERT_EQ(::chown(QFile::encodeName(Crash()).constData(), 65534, 65534), 0);
    // Root could write here whatever the permissions say, so the refusal has to come from
    // comparing the owner.
    Relaunch();
    EXPECT_TRUE(CrashFolder().IsNone());
    EXPECT_TRUE(CrashEntries().isEmpty());
    EXPECT_TRUE(
        saidOnce("Crash capture is off: the \"Crash Reports\" folder belongs to another user."));
  }
  QDir(Crash()).removeRecursively();
  Write(Crash(), "a file in its place");
  Relaunch();
  EXPECT_TRUE(CrashFolder().IsNone());
  EXPECT_TRUE(saidOnce("Crash capture is off: the \"Crash Reports\" folder is not a folder."));

  // A marker that is a link: runs cannot be told apart, so nothing starts.
  QFile::remove(Crash());
  QDir().mkpath(Crash());
  // The text is a well-formed marker, so being a link is the one thing wrong with it.
  Write(Path("work/marker.txt"), QByteArray(32, 'a') + "\n1.000000");
  ASSERT_EQ(::symlink(QFile::encodeName(Path("work/marker.txt")).constData(),
                      QFile::encodeName(MarkerPath()).constData()),
            0);
  Relaunch();
  EXPECT_TRUE(CurrentSessionID().isEmpty());
  // The single entry is the link itself: no crash file was opened, since there is no session to
  // name it after.
  EXPECT_EQ(CrashEntries(), QStringList{"RunningSession.txt"});
  EXPECT_EQ(Read(Path("work/marker.txt")), QByteArray(32, 'a') + "\n1.000000");
  EXPECT_TRUE(
      saidOnce("Crash capture is off: the session marker \"RunningSession.txt\" is a link."));
  // A usable folder says nothing.
  QFile::remove(MarkerPath());
  // The same folder works again once the link is gone, because a new launch judges it afresh.
  Relaunch();
  EXPECT_FALSE(CurrentSessionID().isEmpty());
  EXPECT_TRUE(DebugLines().isEmpty()) << DebugLines().join("|").toStdString();
}

TEST_F(CrashTest, AWideOpenCrashFolderIsMadeOwnerOnly) {
  // The process's file mode mask limits the permissions mkpath() gives, so they are widened
  // explicitly afterwards.
  QDir().mkpath(Crash());
  ::chmod(QFile::encodeName(Crash()).constData(), 0777);
  Initialize();
  // Wide permissions are corrected and the folder is used, unlike a wrong owner or a link, which
  // switch capture off.
  EXPECT_FALSE(CrashFolder().IsNone());
  EXPECT_EQ(Mode(Crash()), 0700);
}

// ---- The crash file's text

const QString kHead =
    "Tesmer handled crash\nApplication: Lumetra 6\nVersion: 6.0.2\nSession: x\n"
    "Session started: 2026-01-02 03:04:05\n";

TEST(CrashTextTest, FieldsFollowTheHeadInTheirOrderAndLimits) {
  // The newline inside the message is written as it stands, so a reader of the file cannot assume
  // one line per field.
  ExceptionFacts facts{"IOException", "disk\ngone", -5, QStringList{"frame 1", "frame 2"}};
  EXPECT_EQ(CrashText(kHead, "RuntimeException", facts, "more"),
            kHead +
                "\nContext: RuntimeException\nException: IOException\nMessage: disk\ngone\n"
                "Error number: -5\n------> Ombra Stack <------\nframe 1\nframe 2\n"
                "Extra details: more");
  // Without facts the exception fields and the stack heading are all left out, and empty details
  // add no line.
  EXPECT_EQ(CrashText(kHead, "ctx", std::nullopt, ""), kHead + "\nContext: ctx");
  // An empty stack and an absent one both give the bare heading, so the file does not tell them
  // apart.
  facts.stack = QStringList{};
  EXPECT_TRUE(CrashText(kHead, "ctx", facts, "").endsWith("\n------> Ombra Stack <------"));
  facts.stack.reset();
  EXPECT_TRUE(CrashText(kHead, "ctx", facts, "").endsWith("\n------> Ombra Stack <------"));

  // Each text is longer than its limit: 9,000 is cut to 8,192 characters of context, 40,000 to
  // 32,768 of message and 140,000 to 131,072 of details. The label before and the line end after
  // pin both ends of the cut.
  ExceptionFacts big{"E", QString(40000, 'm'), 0, std::nullopt};
  const QString text = CrashText(kHead, QString(9000, 'c'), big, QString(140000, 'x'));
  EXPECT_TRUE(text.contains("Context: " + QString(8192, 'c') + "\n"));
  EXPECT_TRUE(text.contains("Message: " + QString(32768, 'm') + "\n"));
  EXPECT_TRUE(text.endsWith("Extra details: " + QString(131072, 'x')));
}

TEST(CrashTextTest, FramesAreCutByCharactersAndTheStackByBytes) {
  struct Row {
    const char* what;
    QStringList frames;
    QStringList written;
  };
  const QString eAcute = QString::fromUtf8("é");  // two bytes
  QStringList hundred;
  // The letters change from frame to frame, so a wrong choice or order would show. 64 frames of
  // 8,192 bytes make 524,288 bytes, the same sum as 32 frames of 16,384 bytes in the two-byte row;
  // the newlines between frames are not counted.
  for (int i = 0; i < 100; ++i) hundred << QString(8192, QChar('a' + i % 26));
  QStringList multi;
  for (int i = 0; i < 40; ++i) multi << QString(8193, eAcute[0]);
  const Row rows[] = {
      {"a full frame", {QString(8192, 'f')}, {QString(8192, 'f')}},
      {"one character over", {QString(8193, 'f')}, {QString(8192, 'f')}},
      {"a hundred full frames", hundred, hundred.mid(0, 64)},
      // 8,192 two-byte characters per frame: the budget ends after 32.
      {"two-byte characters", multi, QStringList(32, QString(8192, eAcute[0]))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const QString text = CrashText(kHead, "c", ExceptionFacts{"E", "m", 0, row.frames}, "");
    // With no details given, the stack is the last part, so everything after the heading is
    // frames.
    EXPECT_EQ(text.section("------> Ombra Stack <------\n", 1), row.written.join('\n'));
  }
}

TEST(CrashTextTest, ExceptionsAreNamedByTheirFullClassName) {
  EXPECT_EQ(GetExceptionName(std::make_exception_ptr(IOException("x"))), "IOException");
  EXPECT_EQ(GetExceptionName(std::make_exception_ptr(std::out_of_range("x"))), "std::out_of_range");
  EXPECT_EQ(GetExceptionName(std::make_exception_ptr(42)), "int");
  // Asking for the name of no exception is an error, whereas FactsOf() below answers the same
  // input with no facts, which CrashText() accepts.
  EXPECT_THROW(GetExceptionName({}), NilObjectException);
  const std::optional<ExceptionFacts> facts =
      FactsOf(std::make_exception_ptr(IOException("gone", 28)));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->message, "gone");
  EXPECT_EQ(facts->errorNumber, 28);
  EXPECT_FALSE(FactsOf({}));
}

// ---- Crash handling in a child process

class CrashHandlingTest : public CrashTest {
 protected:
  void SetUp() override {
    CrashTest::SetUp();
    // The "fast" style forks without running the program again, so the child inherits the session
    // that Initialize() began. The "threadsafe" style would start the test over in a new process,
    // with another session and another file name.
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  QString CrashFileText() const {
    const QStringList files = QDir(Crash()).entryList({"RuntimeCrash_*.txt"}, QDir::Files);
    // "(none)" stands for anything but exactly one crash file, so an empty result means that the
    // file is there and has no text.
    return files.size() == 1 ? QString::fromUtf8(Read(Crash(files.first()))) : QString("(none)");
  }
  QString Head() const {
    // The session and start time differ from run to run, so the first five lines are taken from
    // the file itself and the tests compare the rest exactly.
    const QString text = CrashFileText();
    return text.section('\n', 0, 4) + "\n";
  }

 private:
  // The signals the runs end by get through, however the tests were
  // started; crash capture and the quit set their own handlers.
  const ScopedSignals mSignals{{SIGTERM, SIGSEGV, SIGBUS, SIGILL, SIGABRT},
                               ScopedSignals::Unblocked()};
};

TEST_F(CrashHandlingTest, AnUnhandledExceptionWritesTheCrashFileAndEndsWithStatusOne) {
  Initialize();
  // The statement runs in a child, because HandleCrash() ends its process. The parent keeps its
  // state and reads the file afterwards.
  EXPECT_EXIT(
      HandleCrash("RuntimeException", std::make_exception_ptr(IOException("No room", 28)), {}, {}),
      ::testing::ExitedWithCode(1), "");
  const QString id = CurrentSessionID();
  EXPECT_TRUE(QRegularExpression("^Tesmer handled crash\nApplication: Lumetra 6\nVersion: 6.0.2\n"
                                 "Session: " +
                                 id +
                                 "\nSession started: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n$")
                  .match(Head())
                  .hasMatch())
      << Head().toStdString();
  EXPECT_EQ(CrashFileText(), Head() +
                                 "\nContext: RuntimeException\nException: IOException\n"
                                 "Message: No room\nError number: 28\n------> Ombra Stack <------");
  EXPECT_EQ(Mode(Crash("RuntimeCrash_" + id + ".txt")), 0600);
  // The child never removed the marker, so this launch finds it together with a crash file that
  // has content, which makes the run both dirty and handled.
  Relaunch();
  EXPECT_TRUE(PreviousDirty());
  EXPECT_TRUE(PreviousHandled());
}

TEST_F(CrashHandlingTest, AFailureAfterTheCleanQuitStillGetsItsCrashFile) {
  Initialize();
  MarkCleanShutdown();  // removes the unused file opened ahead
  // The name is gone from the folder, so the file has to be made again. Text sent just to a
  // descriptor of the removed file would be lost.
  EXPECT_EXIT(HandleCrash("RuntimeException", std::make_exception_ptr(IOException("late")), {}, {}),
              ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(CrashFileText().contains("\nMessage: late\n")) << CrashFileText().toStdString();
}

TEST_F(CrashHandlingTest, AFatalSignalWritesItsCrashFileWithOnlyWhatWasPreparedAhead) {
  Initialize();
  EXPECT_EXIT(
      {
        volatile std::uintptr_t nowhere = 0x10;  // a real fault at a known address
        *reinterpret_cast<volatile int*>(nowhere) = 1;
      },
      ::testing::ExitedWithCode(1), "");
  // The address is padded to 16 digits and the error number is the signal's own. No stack heading
  // follows, unlike after an exception.
  EXPECT_EQ(CrashFileText(), Head() +
                                 "\nContext: FatalSignal\nException: SIGSEGV\n"
                                 "Message: Segmentation fault at address 0x0000000000000010\n"
                                 "Error number: 11");
  // This second child inherits the same session and so the same crash file. The exact comparison
  // requires the shorter report to replace the first one without leaving its tail.
  EXPECT_EXIT(::abort(), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(CrashFileText(), Head() +
                                 "\nContext: FatalSignal\nException: SIGABRT\nMessage: Aborted\n"
                                 "Error number: 6");
  Relaunch();
  EXPECT_TRUE(PreviousHandled());
}

TEST_F(CrashHandlingTest, ACrashWhileACrashIsHandledEndsAtOnceWithoutWriting) {
  Initialize();
  // EnterCrash() claims the crash in this child alone. A signal that arrives afterwards, or the
  // HandleCrash() call in the next child, finds the claim taken and ends with status 1 instead of
  // starting another report.
  EXPECT_EXIT(
      {
        FatalSignals::EnterCrash();  // the first crash is being handled
        ::raise(SIGBUS);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(CrashFileText(), "");
  EXPECT_EXIT(
      {
        FatalSignals::EnterCrash();
        HandleCrash("again", {}, {}, {});
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(CrashFileText(), "");
  Relaunch();
  // The marker is still there, so the run is dirty; its crash file stayed empty, so it does not
  // count as handled.
  EXPECT_TRUE(PreviousDirty());
  EXPECT_FALSE(PreviousHandled());
}

TEST_F(CrashHandlingTest, WithoutACrashFolderNothingIsWrittenAndTheNextLaunchSeesNoCrash) {
  // A plain file where a parent folder belongs makes it impossible to create the crash folder.
  Write(Path("data/com.tesmer.lumetra"), "a file where the support folder belongs");
  Initialize();
  EXPECT_EXIT(HandleCrash("RuntimeException", {}, {}, {}), ::testing::ExitedWithCode(1), "");
  QFile::remove(Path("data/com.tesmer.lumetra"));
  Relaunch();
  EXPECT_FALSE(PreviousDirty());
}

// A quit that hangs, on a disk that takes the forced end's note but never
// flushes it (a network home gone): the watchdog ends the program all the
// same, and the next start reads the note.
TEST_F(CrashHandlingTest, AForcedEndWhoseFlushNeverReturnsStillEndsTheProgramAndIsNoted) {
  Initialize();
  // The quit handler does nothing, so the 100 ms limit passes and the watchdog calls
  // MarkForcedEnd(), which hangs in the replaced flush. Ending by SIGTERM proves the watchdog did
  // not wait for it; the loop giving up after 20 seconds would show as exit status 0. The
  // replacement dies with the child.
  EXPECT_EXIT(
      {
        PrivateFiles::SetSync([](int) -> int {
          // pause() returns after a handled signal, so the loop is what keeps this flush from ever
          // coming back.
          for (;;) ::pause();
        });
        TerminationSignals hung([](int) {}, nullptr, std::chrono::milliseconds(100),
                                &MarkForcedEnd);
        ::raise(SIGTERM);
        // The main thread gives up after a long while, which the watchdog
        // should have made needless.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "the orderly quit did not end in time; ending now.");
  // The note was written before the flush began. Written data outlives the process in the system's
  // cache, so the next launch can read it.
  EXPECT_TRUE(Read(MarkerPath()).endsWith("\nForcedEnd"));
  Relaunch();
  EXPECT_FALSE(PreviousDirty());
  EXPECT_TRUE(GlobalMethods::DebugLog().contains(
      "The previous run was ended because its quit did not finish in time; it did not crash."));
}

// A signal sent by a process has no faulting address: the report names the
// sender instead.
TEST(FatalSignalsTest, ASignalSentByAProcessNamesItsSender) {
  struct Row {
    int code;
    const char* message;
  } rows[] = {
      {SI_USER, "Segmentation fault sent by process 4321"},
      {SI_QUEUE, "Segmentation fault sent by process 4321"},
      {SI_TKILL, "Segmentation fault sent by process 4321"},
      {SEGV_MAPERR, "Segmentation fault at address 0x0000000000000010"},
      {SEGV_ACCERR, "Segmentation fault at address 0x0000000000000010"},
  };
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  for (const Row& row : rows) {
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    info.si_code = row.code;
    // Codes of zero or below mean a process sent the signal; the two positive ones here mean a
    // fault. The sender and the address share storage in siginfo_t, so reading the wrong one would
    // print process 4321 as address 0x10e1.
    if (row.code <= 0)
      info.si_pid = 4321;
    else
      info.si_addr = reinterpret_cast<void*>(std::uintptr_t{0x10});
    // One file serves all rows and readAll() leaves its position at the end, so the report has to
    // start over at the beginning. With no head given, the text begins at the exception line.
    ASSERT_TRUE(FatalSignals::WriteReport(file.handle(), nullptr, 0, SIGSEGV, &info));
    file.seek(0);
    EXPECT_EQ(file.readAll(),
              QByteArray("Exception: SIGSEGV\nMessage: ") + row.message + "\nError number: 11")
        << row.code;
  }
}

TEST_F(CrashHandlingTest, ASegmentationFaultSentWithKillIsReportedAsSent) {
  Initialize();
  EXPECT_EXIT(::kill(::getpid(), SIGSEGV), ::testing::ExitedWithCode(1), "");
  // The sender is the child itself, whose process number the parent does not know here, so a
  // pattern accepts any number not starting with zero.
  EXPECT_TRUE(QRegularExpression("\nMessage: Segmentation fault sent by process [1-9][0-9]*\n")
                  .match(CrashFileText())
                  .hasMatch())
      << CrashFileText().toStdString();
}

TEST(FatalSignalsTest, AFullDiskEndsTheReportWithoutLooping) {
  // Each write to this device fails for lack of space. A loop that simply retried until all bytes
  // were out would not end.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(FatalSignals::WriteReport(full, "head\n", 5, SIGSEGV, nullptr));
  ::close(full);
}

// The session marker across whole runs: a child process starts crash capture
// and then quits, is killed or crashes; the next launch reads what it left.
TEST_F(CrashHandlingTest, TheMarkerTellsHowTheLastProcessEnded) {
  struct Row {
    const char* what;
    std::function<void()> end;
    ::testing::ExitedWithCode code;
    int signal;  // the child is killed by it; 0: it exits
    bool dirty, handled;
  };
  // The exit code in the "killed" row is not looked at, since a nonzero signal takes the other
  // branch. The last row passes no exception, yet its file has content and counts as handled.
  const Row rows[] = {
      {"orderly quit",
       [] {
         MarkCleanShutdown();
         // Leaving this way skips exit handlers and static destructors, which belong to the test
         // process this child was forked from.
         std::_Exit(0);
       },
       ::testing::ExitedWithCode(0), 0, false, false},
      {"killed", [] { ::raise(SIGKILL); }, ::testing::ExitedWithCode(0), SIGKILL, true, false},
      {"crashed", [] { ::raise(SIGILL); }, ::testing::ExitedWithCode(1), 0, true, true},
      {"failed exception", [] { HandleCrash("RuntimeException", {}, {}, {}); },
       ::testing::ExitedWithCode(1), 0, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The child inherits this process's memory, so the state from the previous row is cleared
    // before the fork.
    BugReporter::ResetState();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Initialize();
      row.end();
      // Reached if the row's ending returns. Status 3 matches no row, so that fails the test.
      std::_Exit(3);
    }
    int status = 0;
    // The child has to be gone before the relaunch, or its marker could still change.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (row.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal);
    } else {
      EXPECT_TRUE(row.code(status)) << status;
    }
    Relaunch();
    EXPECT_EQ(PreviousDirty(), row.dirty);
    EXPECT_EQ(PreviousHandled(), row.handled);
    // Relaunch() wrote a marker for this process; removing it lets the next row's child start
    // without one.
    MarkCleanShutdown();
  }
}

}  // namespace
