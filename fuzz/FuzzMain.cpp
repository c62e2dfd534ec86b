// libFuzzer's entry points for the one target linked into this executable.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzTarget.h"
#include "platform/systemlog/SystemLog.h"

namespace {
// The simulated log keeps every line; millions of runs would fill the memory.
class DiscardingLog : public SystemLog {
 public:
  void Write(const QString&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (FuzzTargets().size() != 1) {
    std::fprintf(stderr, "A fuzz executable links exactly one target.\n");
    std::abort();
  }
  Platform::SetSystemLog(std::make_unique<DiscardingLog>());
  // Pages are laid out in the fonts of a screenless application.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    FuzzTargets().front().run(data, size);
  } catch (const FuzzFailure& failure) {
    std::fprintf(stderr, "==%s== property failed: %s\n", FuzzTargets().front().name,
                 failure.what());
    std::abort();
  }
  return 0;
}
