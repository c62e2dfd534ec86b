#pragma once
// What every window of the program answers, whatever its widget: the
// fan-outs of the application (preferences loaded, appearance changed) call
// these, so a new window needs no branch anywhere else.

class WindowBase {
 public:
  virtual ~WindowBase() = default;

  // Still open: a closed window is left out of every fan-out and lookup.
  virtual bool IsOpenWindow() const { return true; }
  // After the preferences were loaded again.
  virtual void PreferencesReloaded() {}
  // After the system's light or dark appearance changed.
  virtual void RefreshAppearance() {}
};
