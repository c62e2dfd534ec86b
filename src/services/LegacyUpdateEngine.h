#pragma once
// Stand-in for the software update: the update engine the start-up creates
// and the entry point of an update check. The update service replaces it.

#include <QString>

class LegacyUpdateEngine {
 public:
  // Checks asked of this engine so far, and whether the last was silent.
  int iChecksStarted = 0;
  bool mLastCheckSilent = false;
};

namespace CoreBasicUI {
// Starts an update check through the update engine; the text is not read.
// Without an engine nothing happens.
void ShowCheckForUpdates(const QString& text, bool silent);
}  // namespace CoreBasicUI
