#include "io/NSTaskTQR.h"

#include <QCoreApplication>
#include <QProcess>

#include "base/Scheduler.h"
#include "foundation/UniversalExtension.h"

namespace {

// Waits are taken in steps this long, with the thread's events handled
// between them.
constexpr int kWaitStepMs = 10;
// A tool asked to stop gets this long before it is killed.
constexpr int kTerminateGraceMs = 2000;

EncodedText Normalized(const QByteArray& bytes, bool normalize) {
  if (!normalize) return {bytes, TextEncoding::None};
  EncodedText text = UniversalExtension::EnsureUTF8EncodingTQR({bytes, TextEncoding::None});
  text.bytes.replace("\r\n", "\n").replace('\r', '\n');
  return text;
}

// Ends a tool that overran its limit.
void Stop(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(kTerminateGraceMs)) {
    process.kill();
    process.waitForFinished(-1);
  }
}

}  // namespace

qint64 NSTaskTQR::Run(const QString& toolPath, const QStringList& args, EncodedText& output,
                      bool normalize) {
  NSTaskTQR runner;
  runner.RunTool(toolPath, args, normalize);
  output = runner.Result;
  return runner.ErrorCode;
}

qint64 NSTaskTQR::Run(const QString& toolPath, const QStringList& args, bool normalize) {
  EncodedText ignored;
  return Run(toolPath, args, ignored, normalize);
}

void NSTaskTQR::RunTool(const QString& toolPath, const QStringList& args, bool normalize) {
  ToolPath = toolPath;
  ToolArgs = args;
  HadError = false;
  Result = {};

  FTool = FolderItem(ToolPath);
  if (FTool.IsNone() || !FTool.Exists()) {
    Result = EncodedText::FromString(
        QStringLiteral("Failed to execute the command was the tool was not found: ") + ToolPath);
    HadError = true;
    ErrorCode = -1;
    return;
  }

  QProcess process;
  process.setProgram(FTool.NativePath());
  process.setArguments(ToolArgs);
  // Nothing to read: a tool that asks for input sees the end at once.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(-1)) {
    Result =
        EncodedText::FromString(process.errorString() + QStringLiteral("\n\nPlatformException"));
    HadError = true;
    ErrorCode = -1;
    return;
  }

  // QProcess reads both pipes while it waits, so neither can fill up.
  // On the program's clock, so tests pass the limit without waiting for it.
  const qint64 deadline = Scheduler::CurrentClock().NowMs() + TimeLimitMs;
  while (!process.waitForFinished(kWaitStepMs) && process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents();
    if (Scheduler::CurrentClock().NowMs() >= deadline) {
      Stop(process);
      break;
    }
  }

  const QByteArray standard = process.readAllStandardOutput();
  const QByteArray error = process.readAllStandardError();
  ErrorCode =
      process.exitStatus() == QProcess::CrashExit ? 128 + process.exitCode() : process.exitCode();
  Result = Normalized(standard, normalize);
  if (ErrorCode != 0 && Result.bytes.isEmpty()) Result = Normalized(error, normalize);
}
