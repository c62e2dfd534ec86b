// The Linux launcher over desktop entries of its own making in private XDG
// folders: which program each session's desktop gets, with which arguments,
// and what happens when none is installed or none will start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTimer>

#include "base/RuntimeException.h"
#include "platform/launcher/AppLauncher.h"
#include "support/ScopedEnvironment.h"

namespace {

constexpr char kDisplaysURL[] = "x-apple.systempreferences:com.apple.Displays-Settings.extension";

class AppLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    for (const char* folder : {"bin", "home/applications", "system/applications"})
      ASSERT_TRUE(QDir(root.path()).mkpath(folder));
  }

  QString Bin(const QString& name) const { return root.filePath("bin/" + name); }

  // A program that writes its arguments, one a line, to "<name>.ran".
  void MakeTool(const QString& name, const QByteArray& interpreter = "/bin/sh") {
    QFile file(Bin(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!" + interpreter +
               "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.ran.tmp\" && "
               "mv \"$0.ran.tmp\" \"$0.ran\"\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // A desktop entry "<id>.desktop" in the system folder, or the user's; an
  // application unless the keys say otherwise.
  void Entry(const QString& id, const QString& keys, bool user = false) {
    QFile file(
        root.filePath((user ? "home" : "system") + QString("/applications/") + id + ".desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString type = keys.contains("Type=") ? "" : "Type=Application\n";
    file.write(
        ("[Desktop Entry]\n" + type + QString(keys).replace("$BIN", Bin("")) + "\n").toUtf8());
  }

  // The arguments the program was started with; waits for the detached
  // program through folder notices, up to a deadline.
  std::optional<QStringList> Ran(const QString& name) {
    const QString path = Bin(name + ".ran");
    QFileSystemWatcher watcher({root.filePath("bin")});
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

  QStringList RanTools() const {
    QStringList names = QDir(root.filePath("bin")).entryList({"*.ran"});
    for (QString& name : names) name.chop(4);
    return names;
  }

  QTemporaryDir root;
  ScopedEnvironment home{"XDG_DATA_HOME", root.path() + "/home"};
  ScopedEnvironment system{"XDG_DATA_DIRS", root.path() + "/system"};
  // The XDG folders of the environment above, looked up anew at each call.
  XdgInstalledApplications applications;
};

TEST_F(AppLauncherTest, EachDesktopGetsItsOwnDisplaySettings) {
  for (const char* tool : {"gnome-control-center", "systemsettings", "arandr"}) MakeTool(tool);
  const QString gnome = "Name=Displays\nExec=$BINgnome-control-center display\nNoDisplay=true\n";
  const QString kde = "Name=Display Configuration\nExec=$BINsystemsettings kcm_kscreen\n";
  const QString arandr = "Name=ARandR\nExec=$BINarandr\n";
  struct Case {
    const char* name;
    QList<std::pair<QString, QString>> entries;
    QStringList desktops;
    std::optional<QString> program;  // the program started, nothing when none is
    QStringList arguments;
  };
  const QList<Case> cases{
      {"GNOME",
       {{"gnome-display-panel", gnome + "OnlyShowIn=GNOME;Unity;"},
        {"kcm_kscreen", kde + "OnlyShowIn=KDE;"},
        {"arandr", arandr}},
       {"ubuntu", "GNOME"},
       "gnome-control-center",
       {"display"}},
      {"KDE",
       {{"gnome-display-panel", gnome + "OnlyShowIn=GNOME;Unity;"},
        {"kcm_kscreen", kde + "OnlyShowIn=KDE;"},
        {"arandr", arandr}},
       {"KDE"},
       "systemsettings",
       {"kcm_kscreen"}},
      // A bare window manager: the program meant for any desktop comes first.
      {"no desktop",
       {{"gnome-display-panel", gnome + "OnlyShowIn=GNOME;"}, {"arandr", arandr}},
       {},
       "arandr",
       {}},
      {"XFCE excluded",
       {{"arandr", arandr + "NotShowIn=XFCE;"},
        {"gnome-display-panel", gnome + "OnlyShowIn=GNOME;"}},
       {"XFCE"},
       "gnome-control-center",
       {"display"}},
      // Another desktop's program is better than none.
      {"only another desktop's",
       {{"kcm_kscreen", kde + "OnlyShowIn=KDE;"}},
       {},
       "systemsettings",
       {"kcm_kscreen"}},
      {"field codes",
       {{"arandr", "Name=ARandR\nIcon=video-display\nExec=$BINarandr %i --title=%c %U \"100%%\""}},
       {},
       "arandr",
       {"--icon", "video-display", "--title=ARandR", "100%"}},
      {"hidden, missing program, not an application or no entry",
       {{"arandr", arandr + "Hidden=true"},
        {"lxrandr", "Name=LXRandR\nExec=$BINlxrandr"},
        {"xfce-display-settings", "Name=Display\nExec=$BINarandr\nType=Link"},
        {"unrelated", arandr}},
       {},
       std::nullopt,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"home/applications", "system/applications"})
      for (const QString& name : QDir(root.filePath(folder)).entryList(QDir::Files))
        QFile::remove(root.filePath(folder) + "/" + name);
    for (const QString& name : RanTools()) QFile::remove(Bin(name + ".ran"));
    for (const auto& [id, keys] : c.entries) Entry(id, keys);

    LinuxAppLauncher launcher(LinuxAppLauncher::KnownTools(), c.desktops, &applications);
    if (!c.program) {
      EXPECT_EQ(launcher.InstalledTool(kDisplaysURL), std::nullopt);
      EXPECT_FALSE(launcher.OpenURL(kDisplaysURL));
      EXPECT_TRUE(RanTools().isEmpty()) << RanTools().join(' ').toStdString();
      continue;
    }
    EXPECT_TRUE(launcher.InstalledTool(kDisplaysURL).has_value());
    EXPECT_TRUE(launcher.OpenURL(kDisplaysURL));
    EXPECT_EQ(Ran(*c.program), c.arguments);
    EXPECT_EQ(RanTools(), QStringList{*c.program});
  }
}

TEST_F(AppLauncherTest, TheUsersEntryHidesTheSystemsAndNamesTheTool) {
  MakeTool("kinfocenter");
  Entry("org.kde.kinfocenter", "Name=Info Center\nExec=$BINkinfocenter");
  LinuxAppLauncher launcher(LinuxAppLauncher::KnownTools(), {"KDE"}, &applications);
  // Bundle identifiers compare without regard to case.
  EXPECT_EQ(launcher.InstalledTool("COM.APPLE.systemprofiler"), QString("Info Center"));

  // The user removed it from their menus: it is not there for us either.
  Entry("org.kde.kinfocenter", "Name=Info Center\nExec=$BINkinfocenter\nHidden=true", true);
  EXPECT_EQ(launcher.InstalledTool("com.apple.SystemProfiler"), std::nullopt);
  EXPECT_FALSE(launcher.LaunchApplication("com.apple.SystemProfiler"));
  EXPECT_TRUE(RanTools().isEmpty());
}

TEST_F(AppLauncherTest, AProgramThatWillNotStartGivesWayToTheNext) {
  MakeTool("broken", "/nonexistent/interpreter");
  MakeTool("good");
  Entry("gnome-color-panel", "Name=Color\nExec=$BINbroken color");
  Entry("displaycal", "Name=DisplayCAL\nExec=$BINgood x");
  LinuxAppLauncher launcher(LinuxAppLauncher::KnownTools(), {"GNOME"}, &applications);
  EXPECT_TRUE(launcher.LaunchApplication("com.apple.ColorSyncUtility"));
  EXPECT_EQ(Ran("good"), QStringList{"x"});

  // With nothing else to try, the failure is the caller's to report.
  QFile::remove(root.filePath("system/applications/displaycal.desktop"));
  try {
    launcher.LaunchApplication("com.apple.ColorSyncUtility");
    ADD_FAILURE() << "a program that would not start counted as started";
  } catch (const PlatformException& e) {
    EXPECT_TRUE(e.Message().contains(Bin("broken"))) << e.Message().toStdString();
  }
}

TEST_F(AppLauncherTest, OnlyWebPagesGoToTheDesktopsHandler) {
  MakeTool("arandr");
  Entry("arandr", "Name=ARandR\nExec=$BINarandr");
  LinuxAppLauncher launcher(LinuxAppLauncher::KnownTools(), {}, &applications);
  EXPECT_FALSE(launcher.LaunchApplication("com.example.Unknown"));
  EXPECT_FALSE(launcher.LaunchApplication(kDisplaysURL));
  for (const char* url :
       {"http://example.com/", "file:///etc/passwd", "x-apple.systempreferences:other",
        "javascript:alert(1)", "https://", "not a url", ""})
    EXPECT_FALSE(launcher.OpenURL(url)) << url;
  EXPECT_TRUE(RanTools().isEmpty());
}

// The desktop's opener decides whether a browser took the page, and tells it
// only by its exit status once it ends: 3 when no program handles web pages,
// 0 when a browser took it.
TEST_F(AppLauncherTest, AnOpenerThatFindsNoBrowserIsReportedWhenItEnds) {
  const struct {
    const char* opener;
    int status;  // the opener's exit status; -1: it does not exist
    bool reported;
  } rows[] = {
      {"browser-opens", 0, false},
      {"no-browser", 3, true},
      {"action-failed", 4, true},
      {"missing-opener", -1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.opener);
    if (row.status >= 0) {
      QFile file(Bin(row.opener));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.ran.tmp\" && "
                         "mv \"$0.ran.tmp\" \"$0.ran\"\nexit %1\n")
                     .arg(row.status)
                     .toUtf8());
      file.close();
      file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LinuxAppLauncher launcher({}, {}, &applications);
    launcher.urlOpener = Bin(row.opener);
    std::optional<QString> failure;
    bool opened = false;
    launcher.OpenWebPage(
        "https://example.com/help?a=1", [&](const QString& why) { failure = why; },
        [&] { opened = true; });
    if (row.status >= 0) {
      // Nothing is known before the opener has run.
      EXPECT_FALSE(failure.has_value());
      EXPECT_FALSE(opened);
      ASSERT_EQ(Ran(row.opener), QStringList{"https://example.com/help?a=1"});
    }
    QDeadlineTimer deadline(10000);
    while (!failure && !opened && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(failure.has_value(), row.reported) << failure.value_or("").toStdString();
    EXPECT_EQ(opened, !row.reported);
  }
  // An address that is no web page fails at once, without the opener.
  LinuxAppLauncher launcher({}, {}, &applications);
  launcher.urlOpener = Bin("browser-opens");
  std::optional<QString> failure;
  launcher.OpenWebPage("file:///etc/passwd", [&](const QString& why) { failure = why; });
  EXPECT_TRUE(failure.has_value());
}

}  // namespace
