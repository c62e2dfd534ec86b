#pragma once
// A crash folder of its own for each test: the support folder lies in a
// fresh temporary folder, and crash capture starts from a launch that never
// initialised, with no reports gathered by an earlier test.

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/ResetRegistry.h"
#include "io/IoTestSupport.h"
#include "services/BugReporter.h"

class CrashTest : public IoTest {
 public:
  QString Crash(const QString& name = {}) const {
    return Path("data/com.tesmer.lumetra/Crash Reports") + (name.isEmpty() ? "" : "/" + name);
  }
  QString MarkerPath() const { return Crash("RunningSession.txt"); }
  QStringList CrashEntries() const { return Entries(Crash()); }

  // Starts a new launch: what a new process would know.
  void Relaunch() {
    ResetRegistry::ResetAll();
    BugReporter::Initialize();
  }
};
