#include <benchmark/benchmark.h>

#include <QApplication>
#include <vector>

int main(int argc, char** argv) {
  // Widgets are measured too; they need no screen unless a platform is
  // asked for (QT_QPA_PLATFORM=xcb opens the windows on an X server).
  std::vector<char*> args(argv, argv + argc);
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    args.push_back(platform);
    args.push_back(offscreen);
  }
  int qtArgc = int(args.size());
  QApplication app(qtArgc, args.data());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
