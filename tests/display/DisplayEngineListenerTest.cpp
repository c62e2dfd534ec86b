/*
 * Checks the order in which the display engine tells its listeners about rebuilds and shutdown,
 * and what happens when one of them throws or deletes another. Listeners register themselves with
 * a rank on construction and append a line to a shared trace at each call. The tests compare that
 * trace with the expected order. The trace lives outside the fixture, so it is cleared before each
 * test and between phases of a test.
 */
#include "base/RuntimeException.h"
#include "display/DisplayTestSupport.h"

namespace {

// A single display is enough, because these tests look at who is told and not at what the display
// list contains.
constexpr const char* kOneDisplay = R"({"displays": [
  {"id": 11, "vendor": 610, "model": 1, "serial": 101, "modes": [{"width": 1920, "height": 1080}]}]})";

// Shared by all listeners, as the order between them is what counts; a list per listener would
// lose it.
QStringList gTrace;

// Records what it is told; may fail, or run a step first.
class TracedListener : public DisplayEngineListener {
 public:
  // The name is set before the listener registers, so a call could already use it.
  TracedListener(QString name, Rank rank) : mName(std::move(name)) {
    CoreEngine::AddListener(this, rank);
  }
  // The line is written before the extra step and the exception, so a listener that fails still
  // shows up in the trace.
  void DisplayListRebuilt(bool rebuildMenu) override {
    gTrace << mName + (rebuildMenu ? " rebuilt with menu" : " rebuilt");
    if (before) before();
    if (!failure.isEmpty()) throw RuntimeException(failure);
  }
  void DisplayEngineShutdown() override {
    gTrace << mName + " shutdown";
    if (before) before();
    if (!failure.isEmpty()) throw RuntimeException(failure);
  }

  // Lets a test change the set of listeners while the engine is in the middle of telling them.
  std::function<void()> before;
  // Empty means the call succeeds; other text becomes the message of the exception.
  QString failure;

 private:
  QString mName;
};

class DisplayEngineListenerTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    gTrace.clear();
    InstallJson(kOneDisplay);
  }
};

using Rank = DisplayEngineListener::Rank;

// The menu is created second but told first, so rank outweighs age. Within the window rank the
// oldest goes first on a rebuild and the newest first at shutdown.
TEST_F(DisplayEngineListenerTest, TheMenuComesFirstThenTheWindowsInOrderAndNewestFirstAtShutdown) {
  TracedListener older("older window", Rank::Window);
  TracedListener menu("menu", Rank::StatusMenu);
  TracedListener newer("newer window", Rank::Window);

  // Asks for a menu rebuild, yet only the menu's line shows the flag: windows are told false.
  CoreEngine::UpdateInternalDisplayDB(true);
  CoreEngine::RequestDisplayRefresh();
  // The request only arms a delay, and the second round of lines appears once it has passed.
  clock->Advance(CoreEngine::kRefreshDelayMs);
  CoreEngine::Shutdown();

  EXPECT_EQ(gTrace,
            (QStringList{"menu rebuilt with menu", "older window rebuilt", "newer window rebuilt",
                         "menu rebuilt with menu", "older window rebuilt", "newer window rebuilt",
                         "menu shutdown", "newer window shutdown", "older window shutdown"}));
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DisplayEngineListenerTest, AListenerThatFailsIsLoggedAndTheNextOneIsStillTold) {
  const struct {
    const char* what;
    Rank failing;
    QString told;
    QString line;
  } rows[] = {
      {"the menu", Rank::StatusMenu, "failing rebuilt with menu",
       "Lumetra: unable to update the menu bar menu: boom"},
      {"a window", Rank::Window, "failing rebuilt", "Lumetra: display refresh failed: boom"},
  };
  for (const auto& row : rows) {
    gTrace.clear();
    GlobalMethods::ClearDebugLog();
    // Created before the other window, so it is told first whatever its rank is, and the failure
    // always has a successor to be tested on.
    TracedListener failing("failing", row.failing);
    failing.failure = "boom";
    TracedListener window("window", Rank::Window);

    CoreEngine::RequestDisplayRefresh();
    clock->Advance(CoreEngine::kRefreshDelayMs);

    EXPECT_EQ(gTrace, (QStringList{row.told, "window rebuilt"})) << row.what;
    EXPECT_EQ(Log(), QStringList{row.line}) << row.what;
    // The flag must be cleared even when a listener throws.
    EXPECT_FALSE(CoreEngine::mUpdatingDisplays) << row.what;
  }
}

TEST_F(DisplayEngineListenerTest, AtShutdownEveryListenerIsToldAndTheFirstFailurePassesOn) {
  // Two listeners fail. The exception that reaches the caller is the menu's, which came first, and
  // the later one does not replace it.
  TracedListener menu("menu", Rank::StatusMenu);
  menu.failure = "menu gone";
  TracedListener older("older", Rank::Window);
  TracedListener newer("newer", Rank::Window);
  newer.failure = "revert failed";
  try {
    CoreEngine::Shutdown();
    // Without this line the test would pass if shutdown swallowed the failure.
    ADD_FAILURE() << "the failure did not pass on";
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message(), "menu gone");
  }
  EXPECT_EQ(gTrace, (QStringList{"menu shutdown", "newer shutdown", "older shutdown"}));
}

TEST_F(DisplayEngineListenerTest, AWindowClosedByAnEarlierListenerIsNotTold) {
  // Held by a plain pointer because another listener deletes it in the middle of a round.
  auto* closed = new TracedListener("closed", Rank::Window);
  TracedListener closer("closer", Rank::StatusMenu);
  // The exchange clears the pointer as it deletes, so a second call would delete null, which does
  // nothing.
  closer.before = [&closed] { delete std::exchange(closed, nullptr); };
  TracedListener last("last", Rank::Window);

  CoreEngine::UpdateInternalDisplayDB(false);
  // The closed window was registered before both others, so it is missing because it was removed
  // and not because its turn was still to come. The one after it is still reached.
  EXPECT_EQ(gTrace, (QStringList{"closer rebuilt", "last rebuilt"}));

  // The same at shutdown, where the newest is told first.
  gTrace.clear();
  // The menu is told first at shutdown too and would delete the window before the newest one
  // could.
  closer.before = nullptr;
  closed = new TracedListener("closed", Rank::Window);
  TracedListener newest("newest", Rank::Window);
  newest.before = [&closed] { delete std::exchange(closed, nullptr); };
  CoreEngine::Shutdown();
  EXPECT_EQ(gTrace, (QStringList{"closer shutdown", "newest shutdown", "last shutdown"}));
}

}  // namespace
