#pragma once
// Runs one command-line tool to its end and hands back what it wrote and how
// it ended, in a single synchronous call. The tool gets an argument list,
// never a shell line. Both of its output streams are drained at once, so a
// tool that writes much to one cannot stall, and the calling thread keeps
// handling its events while it waits.
//
// Result codes: the tool's exit status; 128 + the signal number when a
// signal ended it (as shells report it), also when the time limit did; -1
// when the tool was not found or could not be started.

#include <QString>
#include <QStringList>

#include "foundation/EncodedText.h"
#include "io/FolderItem.h"

class NSTaskTQR {
 public:
  // Runs the tool with a new runner; output gets its Result. Errors of the
  // text repair pass on and leave output as it was.
  static qint64 Run(const QString& toolPath, const QStringList& args, EncodedText& output,
                    bool normalize);
  static qint64 Run(const QString& toolPath, const QStringList& args, bool normalize);

  // One run of this runner; leaves Result, ErrorCode and HadError set. (The
  // static Run above takes the same arguments, hence the other name.)
  void RunTool(const QString& toolPath, const QStringList& args, bool normalize);

  // The standard output; the standard error instead when the code is not 0
  // and the output is empty; or the failure text. With normalize both are
  // UTF-8 with LF line ends, else the raw bytes without an encoding.
  EncodedText Result;
  // True when the tool could not be started.
  bool HadError = false;
  qint64 ErrorCode = 0;
  // A tool still running after this long is ended (SIGTERM, then SIGKILL).
  qint64 TimeLimitMs = 120000;

 private:
  FolderItem FTool;
  QStringList ToolArgs;
  QString ToolPath;
};
