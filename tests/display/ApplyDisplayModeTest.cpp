/*
 * Drives the engine's mode change against a simulated machine and checks what each attempt leaves
 * behind: the result code, the log, the transaction steps the system saw, whether a refresh is
 * pending and which mode is current. Failures are scripted into the simulator by step name before
 * the call. A change runs as Begin, Configure and Complete, with Cancel to close one that was not
 * completed, while unusable arguments are turned away before Begin. The fixture loads a laptop
 * with a second display and picks the mode the tests ask for.
 */
#include "display/DisplayTestSupport.h"

namespace {

constexpr DisplayID kMonitor = 2;
constexpr int kSafeTarget = 0;  // 3840 × 2160 at 60 Hz

class ApplyDisplayModeTest : public SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    Install("laptop-4k-monitor.json");
    // Fills the list of connected displays read just below, where the monitor is the second entry;
    // the steps are cleared last so that a test sees only its own.
    CoreEngine::UpdateInternalDisplayDB(false);
    monitor = CoreEngine::xConnectedDisplays[1];
    target = monitor->AvailableModes[kSafeTarget];
    sim->ClearSteps();
  }

  QStringList StepNames() const {
    QStringList names;
    for (const SimulatedStep& step : sim->Steps()) names.append(step.step);
    return names;
  }

  CGDisplayRef monitor;
  CGDisplayModeRef target;
};

TEST_F(ApplyDisplayModeTest, OutcomeTable) {
  struct Case {
    const char* outcome;
    std::function<void(SimulatedDisplayServices&)> script;
    qint64 result;
    QStringList log;
    QStringList steps;
    bool refresh;
    bool modeChanged;
  };
  // An error code and a raised failure are not treated alike. A Begin that returns 1004 is still
  // followed by Cancel, but a Begin that raises is not, and a raised failure gives -1 in place of
  // a code. Once Complete has been tried there is no Cancel, and a refresh is requested even when
  // it returned an error, 1003 here.
  const Case cases[] = {
      {"applied",
       [](SimulatedDisplayServices&) {},
       0,
       {},
       {"Begin", "Configure", "Complete"},
       true,
       true},
      {"beginning failed",
       [](SimulatedDisplayServices& s) { s.FailStep("Begin", 1004); },
       1004,
       {},
       {"Begin", "Cancel"},
       false,
       false},
      {"configuring failed",
       [](SimulatedDisplayServices& s) { s.FailStep("Configure", 1001); },
       1001,
       {"Lumetra: display mode request failed with error 1001"},
       {"Begin", "Configure", "Cancel"},
       false,
       false},
      {"completing failed",
       [](SimulatedDisplayServices& s) { s.FailStep("Complete", 1003); },
       1003,
       {"Lumetra: display configuration failed with error 1003"},
       {"Begin", "Configure", "Complete"},
       true,
       false},
      {"failure raised before completion",
       [](SimulatedDisplayServices& s) { s.RaiseAtStep("Configure", "the display is busy"); },
       -1,
       {"Lumetra: unable to apply display mode: the display is busy"},
       {"Begin", "Configure", "Cancel"},
       false,
       false},
      {"failure raised while beginning",
       [](SimulatedDisplayServices& s) { s.RaiseAtStep("Begin", "no transactions today"); },
       -1,
       {"Lumetra: unable to apply display mode: no transactions today"},
       {"Begin"},
       false,
       false},
      {"failure raised after completion",
       [](SimulatedDisplayServices& s) {
         // This failure strikes after Complete went through, so the caller gets -1 and no refresh
         // is pending although the display did change its mode.
         s.ScriptStep("LastError", {1001, "lost the answer", true, -1});
       },
       -1,
       {"Lumetra: unable to apply display mode: lost the answer"},
       {"Begin", "Configure", "Complete"},
       false,
       true},
      {"cancel failed",
       [](SimulatedDisplayServices& s) {
         // With two failures the first one decides the result: 1001 from Configure is returned,
         // and the raised Cancel is only logged.
         s.FailStep("Configure", 1001);
         s.RaiseAtStep("Cancel", "cannot cancel");
       },
       1001,
       {"Lumetra: display mode request failed with error 1001",
        "Lumetra: failed to cancel an incomplete display transaction: cannot cancel"},
       {"Begin", "Configure", "Cancel"},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    sim->ClearFailures();
    sim->ClearSteps();
    // Each row starts from mode 2, so that reaching mode 0 proves a change. The state is reset as
    // well, because the first row leaves a refresh pending and the second expects none.
    sim->SetCurrentMode(kMonitor, 2);
    CoreEngine::ResetState();
    GlobalMethods::ClearDebugLog();
    // Scripted after the clearing above, which would otherwise wipe out the row's own failure.
    c.script(*sim);
    EXPECT_EQ(CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, target, true), c.result);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(StepNames(), c.steps);
    EXPECT_EQ(CoreEngine::IsRefreshPending(), c.refresh);
    EXPECT_EQ(sim->CurrentModeIndex(kMonitor), c.modeChanged ? kSafeTarget : 2);
  }
}

TEST_F(ApplyDisplayModeTest, RefusalsBeginNothing) {
  struct Case {
    const char* name;
    std::function<CGDisplayModeRef()> mode;
    bool withDisplay;
  };
  const Case cases[] = {
      {"no display", [this] { return target; }, false},
      {"no mode", [] { return CGDisplayModeRef(); }, true},
      {"zero width",
       [this] {
         // Works on a copy, since the target is shared with the other rows.
         auto m = std::make_shared<CGDisplayModeTQR>(*target);
         m->Width = 0;
         return m;
       },
       true},
      {"negative height",
       [this] {
         auto m = std::make_shared<CGDisplayModeTQR>(*target);
         m->Height = -1;
         return m;
       },
       true},
      {"no system handle", [] { return std::make_shared<CGDisplayModeTQR>(nullptr); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoreEngine::ApplyDisplayMode(c.withDisplay ? monitor->xSourceDisplay : nullptr,
                                           c.mode(), true),
              -1);
  }
  // The reference to the display is still there, but the display itself is gone: that is refused
  // like a missing argument.
  sim->Unplug(kMonitor);
  EXPECT_EQ(CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, target, true), -1);
  // Checked once for all six refusals: none of them opened a transaction, asked for a refresh or
  // wrote to the log.
  EXPECT_TRUE(sim->Steps().isEmpty());
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ApplyDisplayModeTest, PermanentChoosesTheCompletionOption) {
  for (bool permanent : {true, false}) {
    sim->ClearSteps();
    ASSERT_EQ(CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, target, permanent), 0);
    ASSERT_EQ(sim->Steps().size(), 3);
    // The option is recorded with the last step, Complete; the size check above makes sure that
    // step is there.
    EXPECT_EQ(sim->Steps().last().option, permanent ? 2 : 0);
  }
}

TEST_F(ApplyDisplayModeTest, OneRefreshMergesWithAPendingOne) {
  CoreEngine::RequestDisplayRefresh();
  clock->Advance(150);
  ASSERT_EQ(CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, target, true), 0);
  // The first refresh was due at 200, but applying at 150 moved it to 350. The clock stops at 349
  // with no menu built, and the next millisecond brings the single build.
  clock->Advance(199);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 0);
  clock->Advance(1);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  clock->Advance(1000);
  EXPECT_EQ(StatusMenuItem::iMenuBuilds, 1);
  // Read from the list again, since the refresh is what brings the new current mode into it.
  EXPECT_TRUE(CoreEngine::xConnectedDisplays[1]->CurrentMode()->EqualTo(target));
}

TEST_F(ApplyDisplayModeTest, StillAppliesDuringShutdownWithoutARefresh) {
  CoreEngine::Shutdown();
  EXPECT_EQ(CoreEngine::ApplyDisplayMode(monitor->xSourceDisplay, target, true), 0);
  EXPECT_EQ(sim->CurrentModeIndex(kMonitor), kSafeTarget);
  EXPECT_FALSE(CoreEngine::IsRefreshPending());
}

// The engine keeps a mode's values, not the system's handle: applying takes
// the system's mode of that ID and those values, and no other.
TEST_F(ApplyDisplayModeTest, AppliesTheSystemsModeOfTheChosenValues) {
  // Two modes share ID 5 and differ only in their rate, so the ID alone cannot choose between
  // them.
  InstallJson(R"({"displays": [{"id": 7, "currentMode": 2, "modes": [
      {"width": 1920, "height": 1080, "modeId": 5, "refreshRate": 60},
      {"width": 1920, "height": 1080, "modeId": 5, "refreshRate": 50},
      {"width": 1280, "height": 720, "modeId": 6, "refreshRate": 60}]}]})");
  CoreEngine::UpdateInternalDisplayDB(false);
  const CGDisplayRef display = CoreEngine::xConnectedDisplays[0];
  // Builds a mode from nothing but these seven values, then lets the row alter one. The pixel
  // encoding, the desktop usability and the decoded flags keep their initial values, so a row that
  // succeeds shows that applying does not depend on them.
  const auto valuesOf = [&](int index, const std::function<void(CGDisplayModeTQR&)>& change) {
    auto mode = std::make_shared<CGDisplayModeTQR>();
    const CGDisplayModeTQR& listed = *display->AvailableModes[index];
    mode->Width = listed.Width;
    mode->Height = listed.Height;
    mode->WidthPixels = listed.WidthPixels;
    mode->HeightPixels = listed.HeightPixels;
    mode->RefreshRate = listed.RefreshRate;
    mode->IOFlags = listed.IOFlags;
    mode->IODisplayModeID = listed.IODisplayModeID;
    change(*mode);
    return mode;
  };
  struct Case {
    const char* chosen;
    CGDisplayModeRef mode;
    qint64 result;
    int current;
  };
  const Case cases[] = {
      {"the second of two modes of one ID", display->AvailableModes[1], 0, 1},
      {"the first of them", display->AvailableModes[0], 0, 0},
      {"a mode made from the values alone", valuesOf(1, [](CGDisplayModeTQR&) {}), 0, 1},
      {"a rate the display does not offer",
       valuesOf(0, [](CGDisplayModeTQR& m) { m.RefreshRate = 75; }), 1001, 2},
      {"a size the display does not offer",
       valuesOf(0, [](CGDisplayModeTQR& m) { m.WidthPixels = 3840; }), 1001, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // No row asks for mode 2, so finding it afterwards means that nothing was applied. An
    // unmatched mode gives 1001, not the -1 of arguments refused at the start.
    sim->SetCurrentMode(7, 2);
    EXPECT_EQ(CoreEngine::ApplyDisplayMode(display->xSourceDisplay, c.mode, true), c.result);
    EXPECT_EQ(sim->CurrentModeIndex(7), c.current);
  }
}

}  // namespace
