#pragma once
// A loaded preferences store on the manual clock, with the simulated
// platform, a temporary folder for pages, the simulated network and a
// recording browser; windows left open are closed at the end.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "base/DebugLog.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/PreferencesFixture.h"
#include "platform/SimulatedPlatform.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/network/ConnectionService.h"
#include "platform/network/NetworkStatus.h"

class ServicesTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    ASSERT_TRUE(scratch.isValid());
    platform.emplace();
    platform->info->osName = "Debian GNU/Linux";
    platform->info->version = {12, 4, 0};
    auto folders = std::make_unique<SimulatedSpecialFolders>();
    folders->temporary = scratch.path();
    folders->applicationData = scratch.path();
    Platform::SetSpecialFolders(std::move(folders));
    auto service = std::make_unique<SimulatedConnectionService>();
    network = service.get();
    Platform::SetConnectionService(std::move(service));
    auto status = std::make_unique<SimulatedNetworkStatus>();
    online = status.get();
    Platform::SetNetworkStatus(std::move(status));
    auto launcher = std::make_unique<SimulatedAppLauncher>();
    browser = launcher.get();
    Platform::SetAppLauncher(std::move(launcher));
    GlobalMethods::CachedDebugMode = false;
    CorePreferences::Load();
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    CloseAll();
    GlobalMethods::CachedDebugMode = false;
    platform.reset();
    PreferencesFixture::TearDown();
  }

  static void CloseAll() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isWindow() && widget->isVisible()) widget->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The open windows of that class, oldest first.
  template <typename Window>
  static QList<Window*> Open() {
    QList<Window*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
        found.append(window);
    std::sort(found.begin(), found.end(),
              [](Window* a, Window* b) { return a->CreationSerial() < b->CreationSerial(); });
    return found;
  }

  // Debug-log lines, oldest first.
  static QStringList DebugLines() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  // Stored text of a key of the application's domain, empty when absent.
  QString StoredText(const QString& key) {
    const PlistRef value = Stored(key);
    return value ? value->StringValue() : QString();
  }

  std::optional<SimulatedPlatform> platform;
  SimulatedConnectionService* network = nullptr;
  SimulatedNetworkStatus* online = nullptr;
  SimulatedAppLauncher* browser = nullptr;
  QTemporaryDir scratch;
};
