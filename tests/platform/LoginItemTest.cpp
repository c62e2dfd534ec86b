/*
 * Checks the reading and writing of desktop entries, and the login item that uses them to start
 * the program with the session. The first tests work on text alone: quoting and escaping an
 * argument, then undoing both in reverse order. The fixture tests point the configuration folder
 * at a temporary one and follow the entry file through registering, reading its status and
 * unregistering. A simulated system log counts what is reported, so every fixture test has to put
 * the shared log and folders back when it ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/GlobalMethods.h"
#include "foundation/QtPrinters.h"
#include "platform/loginitem/DesktopEntry.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/xdg/XdgFolders.h"

namespace {

TEST(DesktopEntryTest, ExecArgumentsSurviveQuotingEscapingAndSplitting) {
  // Each path holds something that the quoting, the escaping or the field codes treat specially,
  // such as a quote, a percent sign, a line break or a leading blank.
  const QString paths[] = {
      "/usr/bin/lumetra",    "/opt/My Apps/lumetra", "/tmp/a\"b`c$d\\e", "/tmp/100%/%f/lumetra",
      "/tmp/new\nline\ttab", " /leading blank",      "/tmp/ünïcødé/λ",
  };
  for (const QString& path : paths) {
    // The order matters: the argument is quoted first and the result escaped as a value, so
    // reading must unescape before it splits.
    const QString written = DesktopEntry::EscapeValue(DesktopEntry::QuoteExecArgument(path));
    // An entry is read line by line, so a raw line break in the path would cut the Exec value
    // short.
    EXPECT_FALSE(written.contains('\n')) << path.toStdString();
    const auto args = DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(written));
    ASSERT_TRUE(args.has_value()) << path.toStdString();
    EXPECT_EQ(*args, QStringList{path});
  }
}

// Quoting turns one backslash into two, and escaping the value doubles those again.
TEST(DesktopEntryTest, QuotingFollowsTheDesktopEntryRules) {
  // Four backslashes in the file stand for one in the argument.
  EXPECT_EQ(DesktopEntry::EscapeValue(DesktopEntry::QuoteExecArgument("a\\b")), "\"a\\\\\\\\b\"");
  // Quoting alone: the percent sign is doubled so that it does not start a field code, and the
  // dollar sign gets a backslash.
  EXPECT_EQ(DesktopEntry::QuoteExecArgument("50% $x"), "\"50%% \\$x\"");
}

TEST(DesktopEntryTest, ExecSplittingHandlesFieldCodesAndRejectsBrokenLines) {
  // A lone %U leaves no argument behind, but an empty pair of quotes is a real, empty one.
  EXPECT_EQ(*DesktopEntry::SplitExec("prog %U --flag \"two words\" \"\""),
            (QStringList{"prog", "--flag", "two words", ""}));
  // Runs of blanks separate just once, and %% stands for a single percent sign.
  EXPECT_EQ(*DesktopEntry::SplitExec("  prog   a%%b  "), (QStringList{"prog", "a%b"}));
  EXPECT_FALSE(DesktopEntry::SplitExec("\"unterminated").has_value());
  // A percent sign with nothing after it makes the whole line invalid.
  EXPECT_FALSE(DesktopEntry::SplitExec("prog 100%").has_value());

  // The entry's own codes: the icon as two arguments or none, name and file in place.
  const DesktopEntry::FieldCodes codes{"Display Tool", "video-display", "/apps/tool.desktop"};
  // Codes are replaced after the line is split, so the blank in "Display Tool" does not break its
  // argument in two. The %f vanishes, and in "%c%U" only the name remains.
  EXPECT_EQ(*DesktopEntry::SplitExec("prog %i --name=%c %k %f %c%U", codes),
            (QStringList{"prog", "--icon", "video-display", "--name=Display Tool",
                         "/apps/tool.desktop", "Display Tool"}));
  // Without an icon or a name the codes leave nothing, not even empty arguments.
  EXPECT_EQ(*DesktopEntry::SplitExec("prog %i %c", {}), QStringList{"prog"});
}

TEST(DesktopEntryTest, ListsSplitOnUnescapedSemicolons) {
  EXPECT_EQ(DesktopEntry::SplitList("GNOME;KDE;"), (QStringList{"GNOME", "KDE"}));
  // The escaped semicolon stays in the first item, and the empty item after it is dropped. In
  // "c\\" the backslash itself is escaped, so the semicolon after it separates again; "\s" is a
  // blank.
  EXPECT_EQ(DesktopEntry::SplitList("a\\;b;;c\\\\;d\\s"), (QStringList{"a;b", "c\\", "d "}));
  EXPECT_TRUE(DesktopEntry::SplitList("").isEmpty());
}

TEST(DesktopEntryTest, ReadsOneGroupAndRejectsWhatIsNotAnEntry) {
  // The Exec of the other group must not be picked up, and the carriage return after the header
  // must not hide the group.
  const QByteArray good =
      "# made by hand\n[Other]\nExec=elsewhere\n\n[Desktop "
      "Entry]\r\nType=Application\nExec=prog\nName[de]=x\n";
  const auto keys = DesktopEntry::ReadGroup(good, "Desktop Entry");
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->value("Exec"), "prog");
  EXPECT_EQ(keys->value("Type"), "Application");

  // In order: no content, a header without its bracket, a line without an equals sign, the wanted
  // group absent, and bytes that are not UTF-8.
  const QByteArray bad[] = {"", "[Desktop Entry\nExec=x\n", "[Desktop Entry]\njust words\n",
                            "[Other]\nExec=x\n", "[Desktop Entry]\nExec=\xff\xfe\n"};
  for (const QByteArray& content : bad)
    EXPECT_FALSE(DesktopEntry::ReadGroup(content, "Desktop Entry").has_value())
        << content.toStdString();
}

// The fixture keeps the login item away from the real configuration folder by redirecting it
// before each test.
class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    // The item already exists when this runs, so it has to work out its entry path when asked, not
    // when built.
    XdgFolders::SetConfigHome(config.path());
    auto log = std::make_unique<SimulatedSystemLog>();
    // The platform takes ownership of the log; this pointer is valid until TearDown replaces it.
    systemLog = log.get();
    Platform::SetSystemLog(std::move(log));
  }
  void TearDown() override {
    XdgFolders::ResetRoots();
    Platform::SetSystemLog(std::make_unique<SimulatedSystemLog>());
  }
  void WriteEntry(const QByteArray& content) {
    QDir().mkpath(config.filePath("autostart"));
    QFile file(item.EntryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }
  // QDir::System is included so that broken links are listed too.
  QStringList FilesInAutostart() const {
    return QDir(config.filePath("autostart")).entryList(QDir::Files | QDir::System);
  }

  QTemporaryDir config;
  // The blank in the path makes quoting necessary in every entry written for it.
  const QString exe = "/opt/Lumetra Apps/bin/lumetra";
  XdgAutostartLoginItem item{exe};
  SimulatedSystemLog* systemLog = nullptr;
};

TEST_F(AutostartTest, RegisterWritesAnEntryTheSessionStartsAndUnregisterRemovesIt) {
  EXPECT_EQ(item.EntryPath(), config.filePath("autostart/com.tesmer.lumetra.desktop"));
  EXPECT_EQ(item.Status(), LoginItemStatus::kNotRegistered);

  ASSERT_TRUE(item.Register());
  EXPECT_EQ(item.Status(), LoginItemStatus::kEnabled);
  EXPECT_EQ(FilesInAutostart(),
            QStringList{"com.tesmer.lumetra.desktop"});  // no temporary left over

  QFile file(item.EntryPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto keys = DesktopEntry::ReadGroup(file.readAll(), "Desktop Entry");
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->value("Type"), "Application");
  EXPECT_EQ(keys->value("Name"), "Lumetra");
  // One single argument must come back, although the path contains a blank.
  EXPECT_EQ(*DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(keys->value("Exec"))),
            QStringList{exe});

  ASSERT_TRUE(item.Unregister());
  EXPECT_FALSE(QFileInfo::exists(item.EntryPath()));
  EXPECT_EQ(item.Status(), LoginItemStatus::kNotRegistered);
  EXPECT_TRUE(item.Unregister());  // nothing left to remove is success
  EXPECT_TRUE(systemLog->Lines().isEmpty());
}

TEST_F(AutostartTest, EntriesThatWouldNotStartUsCountAsOffWithAtMostOneLogLine) {
  // Broken entries are worth one log line, while well-formed ones that are merely off or belong to
  // another program are not. The binary content has an explicit length because it contains a zero
  // byte, and its literal is split so that the E is not read as part of the hexadecimal escape.
  struct Row {
    const char* what;
    QByteArray content;
    int logLines;
  } rows[] = {
      {"not an entry", "garbage without any group\n", 1},
      {"unterminated quote", "[Desktop Entry]\nType=Application\nExec=\"/opt/x\n", 1},
      {"binary",
       QByteArray("\x7f"
                  "ELF\x00\x01\xff",
                  7),
       1},
      {"hidden by the user", "[Desktop Entry]\nType=Application\nExec=prog\nHidden=true\n", 0},
      {"switched off",
       "[Desktop Entry]\nType=Application\nExec=prog\nX-GNOME-Autostart-enabled=false\n", 0},
      {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n", 0},
      {"no Exec", "[Desktop Entry]\nType=Application\n", 0},
      {"a link, not an application", "[Desktop Entry]\nType=Link\nURL=https://x\n", 0},
  };
  for (const Row& row : rows) {
    // Cleared for each row, so the count below covers a single status query.
    systemLog->Clear();
    WriteEntry(row.content);
    EXPECT_EQ(item.Status(), LoginItemStatus::kNotRegistered) << row.what;
    EXPECT_EQ(systemLog->Lines().size(), row.logLines) << row.what;
    // Registering again repairs the entry.
    ASSERT_TRUE(item.Register()) << row.what;
    EXPECT_EQ(item.Status(), LoginItemStatus::kEnabled) << row.what;
  }
}

TEST_F(AutostartTest, AHandEditedEntryThatStillStartsUsIsOn) {
  // Only the program has to match: another name and extra arguments do not switch the entry off.
  WriteEntry(QByteArray("[Desktop Entry]\nName=Mine\nType=Application\nExec=") +
             DesktopEntry::EscapeValue(DesktopEntry::QuoteExecArgument(exe)).toUtf8() +
             " --quiet %U\n");
  EXPECT_EQ(item.Status(), LoginItemStatus::kEnabled);
}

TEST_F(AutostartTest, RegisteringReplacesALinkAtTheEntryInsteadOfWritingThroughIt) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath("precious.txt");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  QDir().mkpath(config.filePath("autostart"));
  // The link sits where the entry belongs, so simply opening that path for writing would overwrite
  // the target.
  ASSERT_TRUE(QFile::link(target, item.EntryPath()));

  ASSERT_TRUE(item.Register());
  EXPECT_FALSE(QFileInfo(item.EntryPath()).isSymLink());
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Unchanged content proves that the link was replaced, not followed.
  EXPECT_EQ(file.readAll(), "keep me");

  // Unregistering removes a link, never what it points to.
  ASSERT_TRUE(QFile::remove(item.EntryPath()));
  ASSERT_TRUE(QFile::link(target, item.EntryPath()));
  ASSERT_TRUE(item.Unregister());
  EXPECT_FALSE(QFileInfo(item.EntryPath()).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(AutostartTest, TheLoginSwitchWritesAndRemovesTheRealEntry) {
  // A second item for the same program is given to the platform; the fixture's own item only
  // supplies the path to check.
  Platform::SetLoginItem(std::make_unique<XdgAutostartLoginItem>(exe));
  // The call with one argument asks for the state, the one with three sets it. When setting, the
  // result tells whether that worked, so switching off returns true as well.
  EXPECT_FALSE(GlobalMethods::LoginHelperMainAppEnabledTQR(""));
  EXPECT_TRUE(GlobalMethods::LoginHelperMainAppEnabledTQR(true, "", ""));
  EXPECT_TRUE(QFileInfo::exists(item.EntryPath()));
  EXPECT_TRUE(GlobalMethods::LoginHelperMainAppEnabledTQR(""));
  EXPECT_TRUE(GlobalMethods::LoginHelperMainAppEnabledTQR(false, "", ""));
  EXPECT_FALSE(QFileInfo::exists(item.EntryPath()));
  EXPECT_FALSE(GlobalMethods::LoginHelperMainAppEnabledTQR(""));

  // A folder in the way: switching on fails, and says so.
  ASSERT_TRUE(QDir().mkpath(item.EntryPath()));
  EXPECT_FALSE(GlobalMethods::LoginHelperMainAppEnabledTQR(true, "", ""));
  // TearDown does not reset the login item, so later tests would otherwise reach the real
  // implementation.
  Platform::SetLoginItem(std::make_unique<SimulatedLoginItem>());
}

TEST_F(AutostartTest, AFolderInTheWayMakesRegisteringFailWithOneLogLine) {
  ASSERT_TRUE(QDir().mkpath(item.EntryPath()));
  EXPECT_FALSE(item.Register());
  // Counted before the status is asked for, so the line comes from the failed registration.
  EXPECT_EQ(systemLog->Lines().size(), 1);
  EXPECT_EQ(item.Status(), LoginItemStatus::kNotRegistered);
  // The failed attempt must leave the folder in place.
  EXPECT_TRUE(QFileInfo(item.EntryPath()).isDir());
}

}  // namespace
