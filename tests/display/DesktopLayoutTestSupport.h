#pragma once
// Private preferences, a manual clock, a simulated file manager and a
// simulated machine of two displays (a built-in main display with a
// preferences key and a monitor to its left without one), with the desktop
// layouts at their launch state.

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "display/DesktopLayoutManager.h"
#include "display/FinderPermissionTestSupport.h"
#include "foundation/PreferencesFixture.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/display/SimulatedDisplayServices.h"

class DesktopLayoutTest : public PreferencesFixture {
 protected:
  static constexpr DisplayID kBuiltin = 1;
  static constexpr DisplayID kMonitor = 2;

  void SetUp() override {
    PreferencesFixture::SetUp();
    DesktopLayoutManager::ResetState();
    FreshAutomation();
    auto machine = SimulatedDisplayServices::FromFixture(R"({"displays": [
      {"id": 1, "main": true, "builtin": true, "vendor": 1552, "model": 40000, "origin": [0, 0],
       "currentMode": 0,
       "modes": [{"width": 1440, "height": 900, "ioFlags": "0x7"},
                 {"width": 1280, "height": 800, "ioFlags": "0x7"}],
       "information": {"IODisplayPrefsKey": "IOService:/AppleARMPE/dispext0/AppleCLCD2"}},
      {"id": 2, "vendor": 7789, "model": 23305, "serial": 16843009, "unit": 1, "origin": [-1920, 0],
       "currentMode": 0,
       "modes": [{"width": 1920, "height": 1080, "ioFlags": "0x7"}]}]})",
                                                         "two displays");
    displays = machine.get();
    Platform::SetDisplayServices(std::move(machine));
    CorePreferences::Load();
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    automation->ReleasePermissionAnswers();
    DesktopLayoutManager::ResetState();
    FinderAutomationPermissionThread::ResetState();
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
    Platform::SetFileManagerAutomation(std::make_unique<SimulatedFileManagerAutomation>());
    PreferencesFixture::TearDown();
  }

  // A file manager with nothing scripted or recorded yet.
  void FreshAutomation() {
    auto service = std::make_unique<SimulatedFileManagerAutomation>();
    automation = service.get();
    Platform::SetFileManagerAutomation(std::move(service));
  }
  static void Remember(bool on) {
    CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), on, false,
                                   QString());
  }
  // The debug log since it was last cleared, oldest line first.
  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  SimulatedFileManagerAutomation* automation = nullptr;
  SimulatedDisplayServices* displays = nullptr;
};
