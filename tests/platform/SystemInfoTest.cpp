/*
 * Tests how system facts are read, from pure text parsing up to the installed backend. The
 * SystemInfoText functions turn os-release content into values, version texts into three numbers,
 * and several sources into one full version. LinuxSystemInfo is then given files of known content,
 * and GlobalMethods is asked through the platform service for what a user would see. Tests that
 * change global state, such as the installed services, HOME or the configuration folder, put it
 * back at their end.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/GlobalMethods.h"
#include "foundation/QtPrinters.h"
#include "platform/PlatformServices.h"
#include "platform/SimulatedPlatform.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

namespace {

TEST(SystemInfoTest, OsReleaseValuesAreUnquotedAsTheShellWould) {
  // Read without the C++ escapes, the PRETTY_NAME line holds \" and \$ inside double quotes. The
  // last line has blanks around the key, the equals sign and the value.
  const QByteArray content =
      "# comment\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID='12'\n"
      "ID=debian\n"
      "PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\n"
      "not a line\n"
      "  HOME_URL = \"https://www.debian.org/\"  \n";
  const QMap<QString, QString> values = SystemInfoText::ParseOsRelease(content);
  EXPECT_EQ(values.value("NAME"), "Debian GNU/Linux");
  EXPECT_EQ(values.value("VERSION_ID"), "12");
  EXPECT_EQ(values.value("ID"), "debian");
  EXPECT_EQ(values.value("PRETTY_NAME"), "Say \"hi\" $HOME");
  EXPECT_EQ(values.value("HOME_URL"), "https://www.debian.org/");
  // The comment and the line without an equals sign leave no entry, not even an empty one.
  EXPECT_EQ(values.size(), 5);
}

// Each part between dots counts by its leading digits, and a part without them is 0. So "12b1.x2"
// gives 12, 0, 0, and "3..7" keeps its 7 in third place. A fourth part is dropped.
TEST(SystemInfoTest, VersionTextsBecomeThreeNumbers) {
  struct Row {
    const char* text;
    qint64 major, minor, patch;
  } rows[] = {
      {"12", 12, 0, 0},     {"22.04", 22, 4, 0},   {"14.2.1", 14, 2, 1},
      {"1.2.3.4", 1, 2, 3}, {"", 0, 0, 0},         {"rolling", 0, 0, 0},
      {"3..7", 3, 0, 7},    {"12b1.x2", 12, 0, 0}, {"  40  ", 40, 0, 0},
  };
  for (const Row& row : rows) {
    const OSVersion v = SystemInfoText::ParseVersion(row.text);
    EXPECT_EQ(v.major, row.major) << row.text;
    EXPECT_EQ(v.minor, row.minor) << row.text;
    EXPECT_EQ(v.patch, row.patch) << row.text;
  }
}

TEST(SystemInfoTest, LinuxBackendReadsTheFirstOsReleaseFileThatExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString second = dir.filePath("os-release");
  QFile file(second);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("NAME=\"Fedora Linux\"\nVERSION_ID=40\n");
  file.close();

  // The paths are tried in order, and one that is missing is passed over.
  LinuxSystemInfo info({dir.filePath("missing"), second});
  EXPECT_EQ(info.OSName(), "Fedora Linux");
  const OSVersion v = info.OperatingSystemVersion();
  EXPECT_EQ(v.major, 40);
  EXPECT_EQ(v.minor, 0);
  EXPECT_EQ(v.patch, 0);

  // With no file at all the name falls back to "Linux" and the version to zeros, so callers need
  // no error path.
  LinuxSystemInfo none({dir.filePath("missing")});
  EXPECT_EQ(none.OSName(), "Linux");
  EXPECT_EQ(none.OperatingSystemVersion().major, 0);
}

// The version as the system gives it, shown, and as three numbers, asked;
// from the fixtures' os-release and debian_version.
TEST(SystemInfoTest, TheFullVersionIsReadWhereTheSystemWritesIt) {
  // The two forms differ on purpose: "24.04.1" is shown as written, but as numbers its second part
  // is 4, giving "24.4.1".
  const struct {
    const char* fixture;
    QString shown;  // GetSystemVersion(false)
    QString asked;  // GetSystemVersion(true)
  } rows[] = {
      {"debian-12.11", "Debian GNU/Linux 12.11", "12.11.0"},
      {"ubuntu-24.04.1", "Ubuntu 24.04.1", "24.4.1"},
      {"fedora-40", "Fedora Linux 40", "40.0.0"},
      {"debian-testing", "Debian GNU/Linux", "0.0.0"},
      {"debian-stale", "Debian GNU/Linux 12", "12.0.0"},
      {"garbage", "Linux 12.0.0", "12.0.0"},
      {"missing", "Linux", "0.0.0"},
  };
  SimulatedPlatform platform;  // puts the simulated backend back afterwards
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    const QString folder = QStringLiteral(LUMETRA_TEST_DATA_DIR "/os-release/") + row.fixture;
    // Both paths are passed in, so the machine's own files do not decide the result. Each row
    // installs a new backend, which keeps anything read for the row before out of this one.
    Platform::SetSystemInfo(std::make_unique<LinuxSystemInfo>(QStringList{folder + "/os-release"},
                                                              folder + "/debian_version"));
    EXPECT_EQ(GlobalMethods::GetSystemVersion(false), row.shown);
    EXPECT_EQ(GlobalMethods::GetSystemVersion(true), row.asked);
  }
}

// VERSION_ID is the measure: a longer text is taken when it continues that version at a dot.
// "12.11" continues "12", but "12.1" does not continue "1", since its first part is 12. Debian's
// file counts only where ID is debian. Without VERSION_ID the number at the start of VERSION is
// used, and a text of 40 digits is refused.
TEST(SystemInfoTest, OnlyAVersionThatAgreesWithVersionIdAndIsShortIsTaken) {
  const struct {
    const char* what;
    QMap<QString, QString> osRelease;
    QByteArray debianVersion;
    QString text;
  } rows[] = {
      {"debian's point release", {{"ID", "debian"}, {"VERSION_ID", "12"}}, "12.11\n", "12.11"},
      {"not on another system", {{"ID", "ubuntu"}, {"VERSION_ID", "24.04"}}, "24.04.1", "24.04"},
      {"a longer VERSION", {{"VERSION_ID", "24.04"}, {"VERSION", "24.04.1 LTS"}}, "", "24.04.1"},
      {"a VERSION of another release",
       {{"VERSION_ID", "24.04"}, {"VERSION", "24.10"}},
       "",
       "24.04"},
      {"a prefix that is no part", {{"ID", "debian"}, {"VERSION_ID", "1"}}, "12.1", "1"},
      {"no VERSION_ID", {{"VERSION", "5.1.2 (x)"}}, "", "5.1.2"},
      {"words after the number", {{"ID", "debian"}, {"VERSION_ID", "12"}}, "12.11 x", "12"},
      {"too long", {{"VERSION", QString(40, '1')}}, "", ""},
      {"not a version word", {{"VERSION_ID", "12 beta"}}, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(SystemInfoText::FullVersion(row.osRelease, row.debianVersion), row.text);
  }
}

TEST(SystemInfoTest, LinuxBackendKnowsTheUserAndTheBootVolume) {
  // Reads the machine the test runs on, so the checks ask only for what holds anywhere; free space
  // may be 0 on a full disk.
  LinuxSystemInfo info;
  EXPECT_FALSE(info.UserShortName().isEmpty());
  EXPECT_FALSE(info.HomeFolder().isEmpty());
  const VolumeInfo boot = info.BootVolume();
  EXPECT_EQ(boot.rootPath, "/");
  EXPECT_FALSE(boot.name.isEmpty());
  EXPECT_GE(boot.freeBytes, 0);
  EXPECT_GT(info.Machine().processorCount, 0);
}

TEST(SystemInfoTest, TheHomeFolderIsHomeElseTheAccountsOwnNeverTheRoot) {
  const QByteArray saved = qgetenv("HOME");
  // qgetenv gives empty bytes both for an unset and for an empty HOME, so this is needed to
  // restore the right one of the two.
  const bool wasSet = qEnvironmentVariableIsSet("HOME");
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Copied out at once, because getpwuid returns storage that a later call may overwrite. Cleaned
  // because the home folder is expected without a trailing slash.
  const QString account = QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir));
  struct Case {
    const char* home;  // null: unset
    QString expected;
  };
  // An empty HOME counts as unset. Taken literally it would give an empty folder, and paths built
  // on it would start at the root.
  const Case cases[] = {{"/srv/alice/", "/srv/alice"}, {nullptr, account}, {"", account}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home ? c.home : "unset");
    if (c.home)
      qputenv("HOME", c.home);
    else
      qunsetenv("HOME");
    // A new object for each case, so that no answer from an earlier HOME can be reused.
    EXPECT_EQ(LinuxSystemInfo().HomeFolder(), c.expected);
  }
  if (wasSet)
    qputenv("HOME", saved);
  else
    qunsetenv("HOME");
}

TEST(SystemInfoTest, StartUpInstallsTheLinuxBackendsWithTheRunningExecutable) {
  SimulatedPlatform platform;  // puts simulated ones back afterwards
  QTemporaryDir config;
  // Points the configuration folder at a temporary one, so that the real backends installed below
  // do not work on the user's own.
  XdgFolders::SetConfigHome(config.path());
  using Platform::Service;
  // Only the services checked below are made real; the others stay simulated.
  for (const Platform::ServiceEntry& entry : Platform::Services())
    if (QList<Service>{Service::SystemInfo, Service::Sandbox, Service::Activation,
                       Service::LoginItem, Service::HomeBookmarks, Service::MessageDialogs}
            .contains(entry.service))
      entry.installReal();
  // The cast gives null for any other class, so this proves which backend is installed without
  // calling it.
  EXPECT_NE(dynamic_cast<LinuxSystemInfo*>(&Platform::systemInfo()), nullptr);
  EXPECT_NE(dynamic_cast<LinuxSandbox*>(&Platform::sandbox()), nullptr);
  EXPECT_NE(dynamic_cast<LinuxApplicationActivation*>(&Platform::activation()), nullptr);
  EXPECT_NE(dynamic_cast<LinuxHomeBookmarks*>(&Platform::homeBookmarks()), nullptr);
  EXPECT_NE(dynamic_cast<QtMessageDialogs*>(&Platform::messageDialogs()), nullptr);
  auto* item = dynamic_cast<XdgAutostartLoginItem*>(&Platform::loginItem());
  ASSERT_NE(item, nullptr);
  // The autostart entry has to start this very program, so it must contain the path of the running
  // test executable.
  EXPECT_TRUE(item->EntryContent().contains(QCoreApplication::applicationFilePath().toUtf8()));
  XdgFolders::ResetRoots();
}

}  // namespace
