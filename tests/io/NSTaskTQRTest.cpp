/*
 * Runs small shell scripts as real child processes and checks the code, the output and the error
 * state that the runner reports. Tool writes a script into the fixture's temporary folder and
 * returns its path. A test then passes the path to the static Run, which returns the code, or to
 * RunTool on an object, whose ErrorCode, HadError and Result it reads afterwards. The test of the
 * time limit steps a manual clock from a timer while RunTool is still waiting.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "base/Scheduler.h"
#include "io/NSTaskTQR.h"

namespace {

class NSTaskTQRTest : public ::testing::Test {
 protected:
  // A small shell script as the tool.
  QString Tool(const QString& name, const QByteArray& body) {
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    // Closing writes out the buffered script, and Linux refuses to execute a file that is still
    // open for writing.
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(NSTaskTQRTest, ResultCodesAndOutput) {
  // The error stream stands in for the output only when the tool fails and its standard output is
  // empty: exit 3 with "partial" written gives "partial", without it "broken". A tool killed by
  // signal 9 reports 128 + 9 = 137, as a shell would. Octal 351 is the byte E9, an e with acute
  // accent in Latin-1, which becomes C3 A9 in UTF-8.
  struct Row {
    const char* label;
    QByteArray script;
    bool normalize;
    qint64 code;
    QByteArray output;
  } rows[] = {
      {"CR LF lines normalised", "printf 'one\\r\\ntwo\\r\\n'", true, 0, "one\ntwo\n"},
      {"CR LF lines raw", "printf 'one\\r\\ntwo\\r\\n'", false, 0, "one\r\ntwo\r\n"},
      {"failure with only an error line", "echo broken >&2; exit 3", true, 3, "broken\n"},
      {"failure with output", "echo partial; echo broken >&2; exit 3", true, 3, "partial\n"},
      {"success drops the error stream", "echo note >&2; exit 0", true, 0, ""},
      {"ended by a signal", "echo dying >&2; kill -KILL $$", true, 128 + 9, "dying\n"},
      {"Latin-1 output repaired to UTF-8", "printf 'caf\\351'", true, 0, "caf\xC3\xA9"},
  };
  for (const Row& row : rows) {
    // The old text and encoding must be replaced, not added to, even when the tool prints nothing.
    EncodedText output("stale", TextEncoding::UTF8);
    EXPECT_EQ(NSTaskTQR::Run(Tool("tool", row.script), {}, output, row.normalize), row.code)
        << row.label;
    EXPECT_EQ(output.bytes, row.output) << row.label;
    EXPECT_EQ(output.encoding, row.normalize ? TextEncoding::UTF8 : TextEncoding::None)
        << row.label;
  }
}

TEST_F(NSTaskTQRTest, ArgumentsArePassedAsTheyAreNeverThroughAShell) {
  const QString tool = Tool("args", "printf '[%s]' \"$@\"; printf '%s' \"$#\"");
  EncodedText output;
  // The empty last argument must survive as well, which makes the count 4.
  EXPECT_EQ(NSTaskTQR::Run(tool, {"a b", "$(touch pwned)", "-x", ""}, output, false), 0);
  EXPECT_EQ(output.bytes, "[a b][$(touch pwned)][-x][]4");
  EXPECT_FALSE(QFile::exists(dir.path() + "/pwned"));
  EXPECT_EQ(NSTaskTQR::Run(tool, {}, output, false), 0);
  // With no arguments printf still applies its format once and prints "[]", so the 0 is what
  // proves that none were passed.
  EXPECT_EQ(output.bytes, "[]0");
}

TEST_F(NSTaskTQRTest, ToolsThatCannotRun) {
  NSTaskTQR missing;
  missing.RunTool(dir.path() + "/nothing", {}, true);
  EXPECT_EQ(missing.ErrorCode, -1);
  EXPECT_TRUE(missing.HadError);
  EXPECT_EQ(missing.Result.ToString(),
            "Failed to execute the command was the tool was not found: " + dir.path() + "/nothing");
  // Not a path: no search along PATH.
  EXPECT_EQ(NSTaskTQR::Run("sh", {"-c", "true"}, true), -1);

  // A new file gets no execute permission, so this tool is found but cannot be started. Its
  // message carries the system's reason, unlike that of a missing tool.
  QFile plain(dir.path() + "/plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  NSTaskTQR notExecutable;
  notExecutable.RunTool(plain.fileName(), {}, true);
  EXPECT_EQ(notExecutable.ErrorCode, -1);
  EXPECT_TRUE(notExecutable.HadError);
  EXPECT_TRUE(notExecutable.Result.ToString().endsWith("\n\nPlatformException"));
  EXPECT_TRUE(notExecutable.Result.ToString().contains("Permission denied"));
}

TEST_F(NSTaskTQRTest, MegabytesOnBothStreamsDoNotStall) {
  // Each stream gets far more than a pipe holds, error stream first: a
  // runner that read one stream to its end before the other would hang.
  const QString tool = Tool("flood",
                            "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
                            "head -c 5000000 /dev/zero | tr '\\0' o\n"
                            "exit 1");
  EncodedText output;
  EXPECT_EQ(NSTaskTQR::Run(tool, {}, output, false), 1);
  EXPECT_EQ(output.bytes.size(), 5000000);
  // As many letters o as bytes means that nothing from the error stream was mixed in, although the
  // tool failed.
  EXPECT_EQ(output.bytes.count('o'), 5000000);
}

TEST_F(NSTaskTQRTest, ToolThatOverrunsItsLimitIsEnded) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  NSTaskTQR runner;
  runner.TimeLimitMs = 5000;
  // Once the tool has written and waits, the clock moves to one millisecond
  // short of the limit, then onto it; the runner handles events in between.
  const QString ready = dir.path() + "/ready";
  int advances = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Waiting for the file keeps the clock still until the script has written its error line.
    if (advances == 2 || !QFile::exists(ready)) return;
    // The steps are 4999 and 1, which add up to the limit of 5000.
    clock.Advance(advances == 0 ? runner.TimeLimitMs - 1 : 1);
    ++advances;
  });
  // An interval of zero fires on each pass of the event loop, so the clock moves only if RunTool
  // handles events while it waits.
  tick.start(0);
  // exec puts sleep in the shell's place, so the signal reaches the process that waits and no
  // child is left holding the pipes open.
  const QByteArray script =
      "echo started >&2; : > '" + QFile::encodeName(ready) + "'; exec sleep 60";
  runner.RunTool(Tool("hang", script), {}, true);
  EXPECT_EQ(advances, 2) << "still running one millisecond before the limit";
  // 15 is SIGTERM, so the code is 143. Reaching the limit counts as a result of the tool, not as a
  // failure to run it, and HadError stays false.
  EXPECT_EQ(runner.ErrorCode, 128 + 15);
  EXPECT_FALSE(runner.HadError);
  EXPECT_EQ(runner.Result.bytes, "started\n");
}

TEST_F(NSTaskTQRTest, ToolWithoutInputSeesItsEnd) {
  EncodedText output;
  // cat reads until its input ends, so a runner that left the input open would wait here without
  // end.
  EXPECT_EQ(NSTaskTQR::Run(Tool("reader", "cat; echo done"), {}, output, true), 0);
  EXPECT_EQ(output.bytes, "done\n");
}

}  // namespace
