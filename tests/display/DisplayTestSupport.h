#pragma once
// A simulated machine installed as the display services, a manual clock and
// an empty debug log for each test.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "display/CoreEngine.h"
#include "display/DisplayModelSettings.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "statusmenu/StatusMenuItem.h"

class SimulatedMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = &Scheduler::UseManualClock();
    // Rebuilds of the menu succeed unless a test says otherwise.
    StatusMenuItem::MenuBuilder = [] { return std::make_shared<NativeMenu>(); };
    GlobalMethods::ClearDebugLog();
  }
  // Installs a shipped machine from tests/data/displays.
  SimulatedDisplayServices& Install(const char* fixture) {
    return Install(SimulatedDisplayServices::FromFixtureFile(
        QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/") + QString::fromLatin1(fixture)));
  }
  SimulatedDisplayServices& InstallJson(const char* json) {
    return Install(SimulatedDisplayServices::FromFixture(json, "inline"));
  }
  SimulatedDisplayServices& Install(std::unique_ptr<SimulatedDisplayServices> services) {
    sim = services.get();
    Platform::SetDisplayServices(std::move(services));
    GlobalMethods::ClearDebugLog();
    return *sim;
  }

  // The debug log since the test began, oldest line first.
  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  static QList<qint64> SessionNumbers() {
    QList<qint64> numbers;
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays)
      numbers.append(display->UniqueUD);
    return numbers;
  }
  static QList<qint64> Handles() {
    QList<qint64> handles;
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays)
      handles.append(display->Handle);
    return handles;
  }

  static CGDisplayRef Snapshot(DisplayID id) {
    return std::make_shared<CGDisplayTQR>(std::make_shared<SystemDisplay>(id));
  }

  Scheduler::ManualClock* clock = nullptr;
  SimulatedDisplayServices* sim = nullptr;
};
