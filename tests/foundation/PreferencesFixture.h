#pragma once
// A private preferences folder per test, and a way to start the store afresh
// over it as a new launch of the program would.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "platform/preferences/FilePreferences.h"

class PreferencesFixture : public ::testing::Test {
 protected:
  static inline const QString kApp = QStringLiteral("com.tesmer.lumetra");

  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    clock = &Scheduler::UseManualClock();
    Relaunch();
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override { ForgetLoaded(); }

  // The store as a new process finds it: nothing loaded, nothing registered,
  // only what the folder holds.
  void Relaunch() {
    ForgetLoaded();
    Platform::SetPreferences(std::make_unique<FilePreferences>(folder.path()));
  }
  static void ForgetLoaded() {
    CorePreferences::HasInitialized = false;
    CorePreferences::dPreferenceDefaults.reset();
    DesktopLayoutManager::layouts.reset();
  }

  // Stores a raw value, as another program or an older version would have.
  void Seed(const QString& key, const PlistRef& value, const QString& domain = kApp) {
    Platform::preferences().SetValue(key, value, domain);
    ASSERT_TRUE(Platform::preferences().Synchronize(domain, PreferencesService::User::Current,
                                                    PreferencesService::Host::Any));
  }
  PlistRef Stored(const QString& key, const QString& domain = kApp) {
    return FilePreferences(folder.path()).CopyValue(key, domain);
  }

  QTemporaryDir folder;
  Scheduler::ManualClock* clock = nullptr;
};
