/*
 * Checks how WindowList walks its registered windows. The test windows add themselves in their
 * constructors and remove themselves in their destructors, so the order of declaration is the
 * order of registration, on which the expected results depend. Calls made by a fan-out are
 * recorded as text in the shared gTrace, which the fixture empties before each test. OtherWindow
 * registers too but is no WindowBase, so it shows that the list picks by type.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "ui/windowing/WindowList.h"

namespace {

QStringList gTrace;

// A window as the registry sees it: joins when made, leaves when destroyed
// or closed.
class TracedWindow : public QObject, public WindowBase {
  Q_OBJECT

 public:
  TracedWindow(QString name, int kind = 0) : mName(std::move(name)), mKind(kind) {
    WindowList::Add(this);
  }
  ~TracedWindow() override { WindowList::Remove(this); }

  bool IsOpenWindow() const override { return mOpen; }
  void PreferencesReloaded() override {
    gTrace << mName + " reloaded";
    // Runs inside the fan-out, after the trace entry, so a test can destroy or close later windows
    // while the list is still being walked.
    if (before) before();
  }
  void RefreshAppearance() override { gTrace << mName + " appearance"; }

  void Close() { mOpen = false; }
  int Kind() const { return mKind; }

  std::function<void()> before;

 private:
  QString mName;
  int mKind;
  bool mOpen = true;
};

class OtherWindow : public QObject {
  Q_OBJECT

 public:
  OtherWindow() { WindowList::Add(this); }
  ~OtherWindow() override { WindowList::Remove(this); }
};

class WindowListTest : public ::testing::Test {
 protected:
  void SetUp() override { gTrace.clear(); }
};

TEST_F(WindowListTest, FanOutsReachEveryOpenWindowInOrderButNotOneClosedOnTheWay) {
  TracedWindow first("first");
  OtherWindow notOurs;
  auto* destroyed = new TracedWindow("destroyed");
  TracedWindow closed("closed");
  TracedWindow last("last");
  first.before = [&] {
    // The exchange nulls the pointer first, so a repeated call would delete nothing. Both windows
    // hit here stand between first and last in the list.
    delete std::exchange(destroyed, nullptr);
    closed.Close();
  };

  WindowList::ForEachOpenWindow([](WindowBase& window) { window.PreferencesReloaded(); });
  EXPECT_EQ(gTrace, (QStringList{"first reloaded", "last reloaded"}));

  gTrace.clear();
  WindowList::ForEachOpenWindow([](WindowBase& window) { window.RefreshAppearance(); });
  EXPECT_EQ(gTrace, (QStringList{"first appearance", "last appearance"}));
}

TEST_F(WindowListTest, FirstOpenWindowOfAKindTakesTheFirstThatMatchesAndSkipsClosedOnes) {
  TracedWindow closed("closed", 2);
  closed.Close();
  TracedWindow one("one", 1);
  TracedWindow two("two", 2);
  TracedWindow alsoTwo("also two", 2);
  OtherWindow other;

  EXPECT_EQ(WindowList::FirstOpenWindow<TracedWindow>(), &one);
  // The closed window is also of kind 2 and registered earlier, so the match must respect the open
  // state too.
  EXPECT_EQ(WindowList::FirstOpenWindow<TracedWindow>(
                [](TracedWindow* window) { return window->Kind() == 2; }),
            &two);
  EXPECT_EQ(WindowList::FirstOpenWindow<TracedWindow>(
                [](TracedWindow* window) { return window->Kind() == 3; }),
            nullptr);
  EXPECT_EQ(WindowList::FirstOpenWindow<OtherWindow>(), &other);
}

}  // namespace

#include "WindowListTest.moc"
