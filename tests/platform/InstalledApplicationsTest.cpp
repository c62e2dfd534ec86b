/*
 * Checks how desktop entries are found and turned into applications that can be started, and how
 * such an application is launched. The fixture builds a user and a system folder in a temporary
 * root, next to a small shell script that serves as the installed program. Entries are written
 * into these folders and looked up by identifier through a launcher made for both. The launch test
 * skips the lookup: it hands over a filled-in application and lets the script record its
 * arguments.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "base/RuntimeException.h"
#include "platform/launcher/InstalledApplications.h"

namespace {

class XdgInstalledApplicationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath("user");
    QDir(root.path()).mkpath("system");
    program = root.filePath("zeta-tool");
    Write(program, "#!/bin/sh\n");
    // The script is started directly, so it needs the execute bit.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  void Entry(const QString& folder, const QString& file, const QByteArray& keys) {
    Write(root.filePath(folder + "/" + file), "[Desktop Entry]\n" + keys);
  }
  std::optional<InstalledApplication> Find(const QString& id) {
    // The user's folder comes first, which gives its entries precedence. A new launcher for each
    // lookup sees the files as they are now.
    XdgInstalledApplications launcher({root.filePath("user"), root.filePath("system")});
    return launcher.FindApplication(id);
  }

  QTemporaryDir root;
  QString program;
};

TEST_F(XdgInstalledApplicationsTest, AnEntryGivesItsProgramArgumentsNameAndIcon) {
  Entry("system", "com.tesmer.Zeta.desktop",
        "Type=Application\nName=Zeta Cleaner\nIcon=zeta\nExec=" + program.toUtf8() +
            " --quiet \"two words\" %U\n");
  // The file name matches regardless of case, and the id comes back as the caller wrote it. The %U
  // disappears because there is nothing to open.
  const auto app = Find("COM.TESMER.ZETA");
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(app->id, "COM.TESMER.ZETA");
  EXPECT_EQ(app->executable, program);
  EXPECT_EQ(app->arguments, QStringList({"--quiet", "two words"}));
  EXPECT_EQ(app->name, "Zeta Cleaner");
  EXPECT_EQ(app->icon, "zeta");
}

TEST_F(XdgInstalledApplicationsTest,
       TheUsersEntryWinsAndEntriesThatCannotStartCountAsNotInstalled) {
  const QByteArray exec = "Exec=" + program.toUtf8() + "\n";
  Entry("user", "com.tesmer.zeta.desktop", "Type=Application\nName=Mine\n" + exec);
  Entry("system", "com.tesmer.zeta.desktop", "Type=Application\nName=Theirs\n" + exec);
  EXPECT_EQ(Find("com.tesmer.zeta")->name, "Mine");

  struct Case {
    const char* why;
    QByteArray keys;
  };
  // The hidden, link and TryExec rows end with a working Exec line, so only the named reason can
  // rule them out.
  const Case cases[] = {
      {"hidden", "Type=Application\nHidden=true\n" + exec},
      {"a link, not an application", "Type=Link\n" + exec},
      {"its program is missing", "Type=Application\nExec=/nonexistent/zeta\n"},
      {"no program on the search path", "Type=Application\nExec=no-such-program-anywhere\n"},
      {"its TryExec is missing", "Type=Application\nTryExec=/nonexistent/zeta\n" + exec},
      {"an unterminated quote", "Type=Application\nExec=\"" + program.toUtf8() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case overwrites the same file, so no earlier entry can answer the lookup.
    Entry("system", "com.tesmer.other.desktop", c.keys);
    EXPECT_FALSE(Find("com.tesmer.other").has_value());
  }
  // Identifiers never lead out of the folders.
  EXPECT_FALSE(Find("../user/com.tesmer.zeta").has_value());
  EXPECT_FALSE(Find("").has_value());
}

TEST_F(XdgInstalledApplicationsTest, LaunchingStartsTheProgramWithItsArgumentsAndNoShell) {
  // Rewriting the file keeps its execute permission. The script ends each argument with a bar,
  // which shows where one stops and the next begins.
  Write(program, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out\"\n");
  XdgInstalledApplications launcher;
  launcher.Launch({"id", program, {"a b", "$HOME;true"}, "Zeta", {}, {}, {}});
  const QString out = program + ".out";
  // The program runs on its own; wait for what it leaves.
  ASSERT_TRUE(QTest::qWaitFor([&out] { return QFileInfo(out).size() > 0; }, 10000));
  QFile result(out);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  // A shell would have replaced $HOME and split the text at the semicolon.
  EXPECT_EQ(result.readAll(), "a b|$HOME;true|");

  // A program that cannot be started is reported by an exception, not ignored.
  EXPECT_THROW(launcher.Launch({"id", root.filePath("missing"), {}, "Gone", {}, {}, {}}),
               PlatformException);
}

}  // namespace
