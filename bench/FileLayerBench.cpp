/*
 * Times reading a text file, saving text to one and formatting byte counts. The two file
 * benchmarks share one temporary folder, made on first use, and prepare their input before the
 * timed loop; the formatting one needs no folder.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "io/FolderItemExtension.h"
#include "platform/folders/SpecialFolders.h"

namespace {

// Temporary items go to a private folder for the run.
QTemporaryDir& Sandbox() {
  static QTemporaryDir dir;
  // The static's initialiser runs once, at the first call, and needs `dir` to exist already.
  static bool installed = [] {
    auto folders = std::make_unique<SimulatedSpecialFolders>();
    folders->temporary = dir.path();
    Platform::SetSpecialFolders(std::move(folders));
    return true;
  }();
  (void)installed;
  return dir;
}

void BM_ReadContentsSmart(benchmark::State& state) {
  const QString path = Sandbox().path() + "/read.txt";
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  const QByteArray line = "Display 1 \xC2\xB7 2560 \xC3\x97 1440 \xC2\xB7 60 Hz\r\n";
  // Whole lines only: at 64 KiB, 65536 / 36 gives 1820 lines, or 65520 bytes.
  file.write(line.repeated(state.range(0) / line.size()));
  file.close();
  for (auto _ : state) {
    EncodedText text;
    FolderItemExtension::ReadContentsSmartTQR(FolderItem(path), text, TextEncoding::None, false,
                                              true, true, false);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadContentsSmart)->Arg(64 << 10)->Arg(4 << 20);

void BM_SaveInfoToFile(benchmark::State& state) {
  // Calling Sandbox here also redirects temporary items before the first save.
  const FolderItem target(Sandbox().path() + "/saved.txt");
  const EncodedText text(QByteArray(state.range(0), 'x'), TextEncoding::UTF8);
  for (auto _ : state)
    benchmark::DoNotOptimize(FolderItemExtension::SaveInfoToFileTQR(target, text, false, false));
}
BENCHMARK(BM_SaveInfoToFile)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

void BM_FormatFileSize(benchmark::State& state) {
  double bytes = 1536;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FolderItemExtension::FormatFileSize(bytes, 0, true));
    // A new number each pass: 1536, 9455, 17374.
    bytes += 7919;
  }
}
BENCHMARK(BM_FormatFileSize);

}  // namespace
