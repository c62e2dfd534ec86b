/*
 * Pins down the order of the quit sequence: hooks, app and windows append lines to one shared
 * trace, which the tests compare as a whole. An orderly quit saves, shuts the product down, closes
 * the windows, saves again, marks the clean shutdown, closes the single instance and leaves the
 * event loop. The fixture empties the trace and installs tracing hooks, which it resets afterwards
 * because they outlive a test. Only the death test runs and ends a real event loop, in child
 * processes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include "app/App.h"
#include "foundation/GlobalMethods.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/QtPrinters.h"
#include "platform/SimulatedPlatform.h"
#include "ui/windowing/WindowTQR.h"

namespace {

QStringList gTrace;

class RecordingApp : public App {
 public:
  void PerformAlmostQuit() override { gTrace << "product shutdown"; }

 protected:
  // Recording instead of leaving lets the quit path return to the test, which can then look at the
  // trace.
  void LeaveEventLoop() override { gTrace << "leave event loop"; }
};

// Refuses to close while it has unsaved changes, or always when stubborn.
class TracedWindow : public WindowTQR {
 public:
  TracedWindow(QString name, bool modified, bool stubborn)
      : mName(std::move(name)), mStubborn(stubborn) {
    setWindowModified(modified);
  }

 protected:
  // Returning true keeps the window open. The answer is worked out anew at each request, so a
  // window refusing for unsaved changes gives way once its modified flag is cleared, while a
  // stubborn one does not.
  bool CancelClosing(bool appQuitting) override {
    const bool refuse = mStubborn || isWindowModified();
    gTrace << QString("%1 asked%2%3")
                  .arg(mName, appQuitting ? " while quitting" : "", refuse ? ", refuses" : "");
    return refuse;
  }
  void Closing() override { gTrace << mName + " closed"; }

 private:
  QString mName;
  bool mStubborn;
};

// Counts the close requests a plain window gets.
class PlainWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override {
    gTrace << "plain window asked";
    event->accept();
  }
};

class QuitSequenceTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    gTrace.clear();
    GlobalMethods::quitHooks().savePreferences = [] { gTrace << "save"; };
    GlobalMethods::quitHooks().markCleanShutdown = [] { gTrace << "mark clean shutdown"; };
    GlobalMethods::quitHooks().closeSingleInstance = [] { gTrace << "close single instance"; };
    GlobalMethods::xHomeURL = QUrl();
    GlobalMethods::xHomeWasAccessed = false;
  }
  void TearDown() override {
    GlobalMethods::ResetQuitHooks();
    GlobalMethods::xHomeURL = QUrl();
    GlobalMethods::xHomeWasAccessed = false;
    PreferencesFixture::TearDown();
  }
  SimulatedPlatform platform;
};

TEST_F(QuitSequenceTest, AnOrderlyQuitWithNothingOpenSavesTwiceAndEndsTheLoopOnce) {
  RecordingApp app;
  app.Terminate();
  // The second request adds nothing to the trace: a quit already carried out is not repeated.
  app.Terminate();
  EXPECT_EQ(gTrace, (QStringList{"save", "product shutdown", "save", "mark clean shutdown",
                                 "close single instance", "leave event loop"}));
  EXPECT_TRUE(platform.bookmarks->stopped.isEmpty());
}

TEST_F(QuitSequenceTest, AFailedStartUpQuitsWithoutSavingButStillMarksTheCleanShutdown) {
  RecordingApp app;
  app.QuitWithoutSaving = true;
  GlobalMethods::ForceQuit();
  // Compared with an orderly quit both saves are missing, and the mark is set once before the
  // product's shutdown as well as in its usual place.
  EXPECT_EQ(gTrace, (QStringList{"mark clean shutdown", "product shutdown", "mark clean shutdown",
                                 "close single instance", "leave event loop"}));
}

TEST_F(QuitSequenceTest, HomeAccessStopsFirstAndWindowsCloseBeforeTheLastSave) {
  RecordingApp app;
  const QUrl home = QUrl::fromLocalFile("/home/alice");
  GlobalMethods::xHomeURL = home;
  GlobalMethods::xHomeWasAccessed = true;
  // The hook reads the number of stopped accesses at the moment it runs, so the 0 and the 1 in the
  // trace place the stop between the two saves.
  GlobalMethods::quitHooks().savePreferences = [this] {
    gTrace << QString("save (home access stopped: %1)").arg(platform.bookmarks->stopped.size());
  };

  // Guarded pointers, because the windows that agree to close are deleted during the test and
  // these then turn null.
  QPointer<TracedWindow> editor = new TracedWindow("editor", true, false);
  QPointer<TracedWindow> stubborn = new TracedWindow("stubborn", false, true);
  QPointer<TracedWindow> clean = new TracedWindow("clean", false, false);
  // Not a WindowTQR, so it is asked through its close event and has no say through CancelClosing.
  auto* plain = new PlainWindow;
  plain->show();

  // A window that refuses is asked a second time. The editor agrees then, which means its modified
  // flag was cleared in between; the stubborn one refuses again and stays open without holding up
  // the quit.
  app.Terminate();
  EXPECT_EQ(gTrace, (QStringList{
                        "save (home access stopped: 0)",
                        "product shutdown",
                        "editor asked while quitting, refuses",
                        "editor asked while quitting",
                        "editor closed",
                        "stubborn asked while quitting, refuses",
                        "stubborn asked while quitting, refuses",
                        "clean asked while quitting",
                        "clean closed",
                        "plain window asked",
                        "save (home access stopped: 1)",
                        "mark clean shutdown",
                        "close single instance",
                        "leave event loop",
                    }));
  EXPECT_EQ(platform.bookmarks->stopped, QList<QUrl>{home});
  EXPECT_FALSE(GlobalMethods::xHomeWasAccessed);
  // Stopping the access clears the flag but keeps the address.
  EXPECT_EQ(GlobalMethods::xHomeURL, home);
  ASSERT_FALSE(stubborn.isNull());
  EXPECT_FALSE(stubborn->ClosedForSureTQR);

  // These two are still there: one refused to close, and the other closed without being deleted.
  delete stubborn.data();
  delete plain;
  // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
  // before the pointers are checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(editor.isNull());
  EXPECT_TRUE(clean.isNull());
}

TEST_F(QuitSequenceTest, TheRealSaveRunsOnlyWhenSavingIsAllowed) {
  // Puts the real save back in place of the tracing one that the fixture installed.
  GlobalMethods::ResetQuitHooks();
  GlobalMethods::quitHooks().markCleanShutdown = [] {};
  CorePreferences::Load();
  {
    RecordingApp app;
    app.QuitWithoutSaving = true;
    GlobalMethods::ForceQuit();
    // This has to be checked before the quit that saves, which leaves the key in the folder.
    // Stored reads through a new store object, so it sees what was written out.
    EXPECT_FALSE(Stored("LastVersion"));
  }
  RecordingApp app;
  app.Terminate();
  ASSERT_TRUE(Stored("LastVersion"));
}

// The real event loop, in a child process of its own: ending it here would
// end every later test's loops too.
void ExpectTerminateEndsTheLoop(bool beforeTheLoopRuns) {
  GlobalMethods::quitHooks() = {[] {}, [] {}, [] {}};
  App app;
  // Qt ignores an exit requested before exec, so in this case the app itself has to carry the
  // request over until the loop starts.
  if (beforeTheLoopRuns)
    app.Terminate();
  else
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&app] { app.Terminate(); }, Qt::QueuedConnection);
  // Only reached when the loop never ends.
  QTimer::singleShot(10000, [] { std::exit(3); });
  // Code 7 stands for a loop that ended with 0. Being neither 0 nor 1, it cannot be confused with
  // an ordinary exit of the child, and the timer uses 3.
  std::exit(QCoreApplication::exec() == 0 ? 7 : 1);
}

TEST(QuitSequenceDeathTest, TerminatingEndsTheEventLoopWhenEverItIsAsked) {
  // In this style the child starts the test program again instead of going on from a fork, so it
  // does not inherit a half-copied state of other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExpectTerminateEndsTheLoop(false), ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(ExpectTerminateEndsTheLoop(true), ::testing::ExitedWithCode(7), "");
}

}  // namespace
