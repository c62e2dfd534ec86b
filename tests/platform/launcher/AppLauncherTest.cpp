// The Linux launcher with tools of its own making in a private folder: which
// one starts, with which arguments, and what happens when none can.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include "foundation/RuntimeException.h"
#include "platform/launcher/AppLauncher.h"

namespace {

constexpr char kDisplaysURL[] = "x-apple.systempreferences:com.apple.Displays-Settings.extension";

class AppLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  // A tool that writes its arguments, one a line, to "<name>.ran".
  void MakeTool(const QString& name, const QByteArray& interpreter = "/bin/sh") {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!" + interpreter +
               "\nprintf '%s\\n' \"$@\" > \"$0.ran.tmp\" && mv \"$0.ran.tmp\" \"$0.ran\"\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // The arguments the tool was started with; waits for the detached tool
  // through folder notices, up to a deadline.
  std::optional<QStringList> Ran(const QString& name) {
    const QString path = folder.filePath(name + ".ran");
    QFileSystemWatcher watcher({folder.path()});
    QEventLoop loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(10000);
    while (!QFile::exists(path) && deadline.isActive()) loop.exec();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    lines.removeLast();
    return lines;
  }

  LinuxAppLauncher Launcher(const QList<LaunchCommand>& commands) {
    return LinuxAppLauncher({{"com.example.Tool", commands}}, {{kDisplaysURL, commands}},
                            {folder.path()});
  }

  QTemporaryDir folder;
};

TEST_F(AppLauncherTest, StartsTheFirstInstalledToolWithItsArguments) {
  MakeTool("second");
  MakeTool("third");
  const QList<LaunchCommand> commands{
      {"first", {"a"}}, {"second", {"display", "two words", "$HOME;x"}}, {"third", {}}};
  // Bundle identifiers and the URLs of the table compare without regard to case.
  EXPECT_TRUE(Launcher(commands).LaunchApplication("COM.EXAMPLE.tool"));
  EXPECT_EQ(Ran("second"), (QStringList{"display", "two words", "$HOME;x"}));
  QFile::remove(folder.filePath("second.ran"));

  EXPECT_TRUE(Launcher(commands).OpenURL(QString::fromLatin1(kDisplaysURL).toUpper()));
  EXPECT_EQ(Ran("second"), (QStringList{"display", "two words", "$HOME;x"}));
  EXPECT_FALSE(QFile::exists(folder.filePath("third.ran")));
}

TEST_F(AppLauncherTest, AToolThatWillNotStartGivesWayToTheNext) {
  MakeTool("broken", "/nonexistent/interpreter");
  MakeTool("good");
  EXPECT_TRUE(Launcher({{"broken", {}}, {"good", {"x"}}}).LaunchApplication("com.example.Tool"));
  EXPECT_EQ(Ran("good"), QStringList{"x"});

  // With nothing else to try, the failure is the caller's to report.
  try {
    Launcher({{"missing", {}}, {"broken", {}}}).LaunchApplication("com.example.Tool");
    ADD_FAILURE() << "a tool that would not start counted as started";
  } catch (const PlatformException& e) {
    EXPECT_TRUE(e.Message().contains(folder.filePath("broken"))) << e.Message().toStdString();
  }
}

TEST_F(AppLauncherTest, NothingInstalledOrUnknownIsAPlainNo) {
  LinuxAppLauncher launcher = Launcher({{"missing", {}}});
  EXPECT_FALSE(launcher.LaunchApplication("com.example.Tool"));
  EXPECT_FALSE(launcher.LaunchApplication("com.example.Unknown"));
  EXPECT_FALSE(launcher.OpenURL(kDisplaysURL));
  // Only web pages go to the desktop's URL handler.
  for (const char* url :
       {"http://example.com/", "file:///etc/passwd", "x-apple.systempreferences:other",
        "javascript:alert(1)", "https://", "not a url", ""})
    EXPECT_FALSE(launcher.OpenURL(url)) << url;
  EXPECT_TRUE(QDir(folder.path()).entryList({"*.ran"}).isEmpty());
}

TEST(KnownToolsTest, EveryToolTheProgramAsksForHasCommands) {
  const auto applications = LinuxAppLauncher::KnownApplications();
  for (const char* id :
       {"com.apple.systempreferences", "com.apple.ColorSyncUtility", "com.apple.SystemProfiler"})
    EXPECT_FALSE(applications.value(id).isEmpty()) << id;
  EXPECT_FALSE(LinuxAppLauncher::KnownURLs().value(kDisplaysURL).isEmpty());
}

}  // namespace
