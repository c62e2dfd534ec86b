#pragma once
// The machine the mode-revert tests change modes on: a laptop and a 4K
// monitor, whose unsafe mode a change for the running program sets.

#include <memory>

#include "platform/display/SimulatedDisplayServices.h"

namespace ModeRevertMachine {

constexpr DisplayID kLaptop = 1;
constexpr DisplayID kMonitor = 2;
constexpr int kStartMode = 2;   // 1920 × 1080 HiDPI at 60 Hz
constexpr int kUnsafeMode = 9;  // 3840 × 2160 at 30 Hz, valid but not safe

inline std::unique_ptr<SimulatedDisplayServices> Machine() {
  return SimulatedDisplayServices::FromFixtureFile(
      QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays/laptop-4k-monitor.json"));
}

// Sets the display's mode of that index, permanently or for the running
// program (the option of the transaction's completion).
inline void Apply(SimulatedDisplayServices& sim, DisplayID display, int modeIndex, int option) {
  auto transaction = sim.BeginConfiguration();
  transaction->Configure(display, sim.AllModes(display, {})->at(modeIndex));
  transaction->Complete(option);
}

}  // namespace ModeRevertMachine
