/*
 * Drives the login item controller against a simulated system login item, then against the real
 * autostart entry in a temporary folder. The checks compare what the controller returns with the
 * calls the item received, the last error, the debug log and the stored flags. Initialize first
 * carries the stored wish to the system and later copies the system's state back into the wish, so
 * tests set wish and status separately. Item, preferences and log are shared state, which loops
 * over several rows reset where an earlier row could mislead a later one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/AppTestBed.h"
#include "app/Startup.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/xdg/XdgFolders.h"
#include "ui/windows/LoginItemController.h"

namespace {

using LoginItemController::LastError;
using LoginItemController::SetEnabled;

class LoginItemControllerTest : public AppTestBed {
 protected:
  void SetUp() override {
    AppTestBed::SetUp();
    CorePreferences::Load();
    GlobalMethods::ClearDebugLog();
    item = platform->loginItem;
  }
  // The log is a list of strings, so this matches a whole entry, not a part of one.
  bool Logged(const QString& line) const { return GlobalMethods::DebugLog().contains(line); }
  void SetBool(const char* key, bool value) {
    CorePreferences::SetPrefsValue(key, value, false, {});
  }
  bool Bool(const char* key) { return CorePreferences::GetPrefsBoolValue(key, {}, false); }

  SimulatedLoginItem* item = nullptr;
};

// The current status decides whether the system is asked at all. Wanting it on with status 1 or 2
// makes no call, nor does wanting it off with status 0; status 3 differs from off, so switching
// off still unregisters once.
TEST_F(LoginItemControllerTest, SetEnabledChangesOnlyWhatDiffersAndCountsApprovalAsDone) {
  struct Row {
    const char* what;
    int status;
    bool enable;
    // Status the simulated item takes on once registered. With 2 the user has yet to approve, and
    // SetEnabled still returns true.
    int afterRegister;
    bool fails;
    bool result;
    int registers;
    int unregisters;
    const char* lastError;
    // With nullptr the log is not checked, which does not say that nothing was logged.
    const char* logLine;
  } rows[] = {
      {"on already", 1, true, 1, false, true, 0, 0, "", nullptr},
      {"waiting already", 2, true, 1, false, true, 0, 0, "", nullptr},
      {"off already", 0, false, 1, false, true, 0, 0, "", nullptr},
      {"switched on", 0, true, 1, false, true, 1, 0, "", "Lumetra login item updated; state 1."},
      {"on, awaiting approval", 0, true, 2, false, true, 1, 0, "",
       "Lumetra login item updated; state 2."},
      {"off from on", 1, false, 1, false, true, 0, 1, "", "Lumetra login item updated; state 0."},
      {"not found, switched off", 3, false, 1, false, true, 0, 1, "",
       "Lumetra login item updated; state 0."},
      {"not found, cannot switch off", 3, false, 1, true, false, 0, 1,
       "The login item could not be updated.",
       "Lumetra login item: The login item could not be updated."},
      {"refused", 0, true, 1, true, false, 1, 0, "The login item could not be updated.",
       "Lumetra login item: The login item could not be updated."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    *item = SimulatedLoginItem();
    // The last two rows expect the same line. Without clearing, the entry of the first would
    // satisfy the second.
    GlobalMethods::ClearDebugLog();
    item->status = row.status;
    item->statusAfterRegister = row.afterRegister;
    item->registerFails = item->unregisterFails = row.fails;
    EXPECT_EQ(SetEnabled(row.enable), row.result);
    EXPECT_EQ(item->registerCalls, row.registers);
    EXPECT_EQ(item->unregisterCalls, row.unregisters);
    EXPECT_EQ(LastError(), row.lastError);
    if (row.logLine) {
      EXPECT_TRUE(Logged(row.logLine)) << GlobalMethods::DebugLog().join('|').toStdString();
    }
  }
}

TEST_F(LoginItemControllerTest, SetEnabledFailsWithTheReasonItWasGiven) {
  item->registerFails = true;
  item->errorDescription = "could not write the entry (error 28)";
  EXPECT_FALSE(SetEnabled(true));
  EXPECT_EQ(LastError(), "could not write the entry (error 28)");
  EXPECT_TRUE(Logged("Lumetra login item: could not write the entry (error 28)"));

  // Registering would still fail too, yet the reason expected is that of the status: it is read
  // before a registration is tried.
  item->statusThrows = true;
  EXPECT_FALSE(SetEnabled(true));
  EXPECT_EQ(LastError(), "The login item service is unavailable.");

  item->statusThrows = false;
  item->available = false;
  EXPECT_FALSE(SetEnabled(false));
  EXPECT_EQ(LastError(), "macOS did not provide a login item service.");
  EXPECT_TRUE(Logged("Lumetra login item: macOS did not provide a login item service."));

  item->available = true;
  item->registerFails = false;
  // A success has to empty the reason, or LastError would still tell of the failure before it.
  EXPECT_TRUE(SetEnabled(true));
  EXPECT_EQ(LastError(), "");
}

TEST_F(LoginItemControllerTest, InitializeMigratesOnceThenMirrorsTheSystemIntoTheWish) {
  SetBool("StartOnLogin", true);
  LoginItemController::Initialize();
  EXPECT_EQ(item->registerCalls, 1);
  EXPECT_TRUE(Bool("LumetraModernLoginItemMigrated"));
  EXPECT_TRUE(Bool("LumetraLegacyLoginItemRetired"));
  EXPECT_TRUE(Bool("StartOnLogin"));

  // The user removed the item meanwhile: the wish follows, nothing is redone.
  item->status = LoginItemStatus::kNotRegistered;
  LoginItemController::Initialize();
  EXPECT_EQ(item->registerCalls, 1);
  EXPECT_FALSE(Bool("StartOnLogin"));

  // Unreadable: the wish stays as stored.
  SetBool("StartOnLogin", true);
  // The status itself is still off from the step above. If it could be read, this start would turn
  // the wish off again.
  item->statusThrows = true;
  LoginItemController::Initialize();
  EXPECT_TRUE(Bool("StartOnLogin"));
  EXPECT_TRUE(Logged("Lumetra login item status: The login item service is unavailable."));
}

TEST_F(LoginItemControllerTest, AFailedMigrationChangesNothingAndIsTriedAtTheNextStart) {
  SetBool("StartOnLogin", true);
  item->available = false;
  item->legacyEnabled = true;
  // The second start meets the same missing service; neither may record the migration as done, or
  // it would not be tried again.
  for (int start = 0; start < 2; ++start) LoginItemController::Initialize();
  EXPECT_FALSE(Bool("LumetraModernLoginItemMigrated"));
  EXPECT_FALSE(Bool("LumetraLegacyLoginItemRetired"));
  // The earlier helper stays on while the new item is not in place; disabling it now would leave
  // nothing to open Lumetra at login.
  EXPECT_EQ(item->disableLegacyCalls, 0);
  EXPECT_TRUE(Bool("StartOnLogin"));
  EXPECT_EQ(LoginItemController::ReadStatus(), -1);

  item->available = true;
  LoginItemController::Initialize();
  EXPECT_TRUE(Bool("LumetraModernLoginItemMigrated"));
  EXPECT_EQ(item->status, LoginItemStatus::kEnabled);
}

// The helper counts as retired when it is found off after being disabled. If it stays on or
// throws, the flag stays false and a later call tries again.
TEST_F(LoginItemControllerTest, TheEarlierHelperIsRetiredOnceAndNeverTouchesTheOwnItem) {
  struct Row {
    const char* what;
    bool staysEnabled;
    bool throws;
    bool retired;
    const char* logLine;
  } rows[] = {
      {"goes off", false, false, true, "Lumetra retired its previous login helper."},
      {"stays on", true, false, false,
       "Lumetra previous login helper is still enabled; retirement will be retried."},
      {"does not answer", false, true, false,
       "Lumetra previous login helper cleanup: The helper did not answer."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    *item = SimulatedLoginItem();
    // The own item starts out on, so an unregistration by mistake would change its status.
    item->status = LoginItemStatus::kEnabled;
    item->legacyEnabled = true;
    item->legacyStaysEnabled = row.staysEnabled;
    item->legacyThrows = row.throws;
    // The first row sets this flag, and with it set the next rows would return without asking the
    // helper.
    SetBool("LumetraLegacyLoginItemRetired", false);
    LoginItemController::RetireLegacyHelper();
    EXPECT_EQ(Bool("LumetraLegacyLoginItemRetired"), row.retired);
    EXPECT_TRUE(Logged(row.logLine));
    EXPECT_EQ(item->status, LoginItemStatus::kEnabled);
    EXPECT_EQ(item->registerCalls + item->unregisterCalls, 0);
  }
  // Once retired, it is not asked again.
  const int asked = item->disableLegacyCalls;
  // Set by hand, as the last row is one that leaves the flag false.
  SetBool("LumetraLegacyLoginItemRetired", true);
  LoginItemController::RetireLegacyHelper();
  EXPECT_EQ(item->disableLegacyCalls, asked);
}

TEST_F(LoginItemControllerTest, StatusTextsCoverEveryCode) {
  // -1 and 4 lie just outside the known codes 0 to 3 and share the text for an unavailable status.
  const std::pair<int, const char*> rows[] = {
      {1, "Installed: opens at login"},
      {2, "Registered: needs approval in Login Items"},
      {3, "Not installed: install Lumetra and try again"},
      {0, "Not installed: does not open at login"},
      {-1, "Login item status is unavailable"},
      {4, "Login item status is unavailable"},
  };
  for (const auto& [status, text] : rows) EXPECT_EQ(LoginItemController::StatusText(status), text);
  item->status = LoginItemStatus::kRequiresApproval;
  EXPECT_EQ(LoginItemController::StatusText(), "Registered: needs approval in Login Items");
}

TEST_F(LoginItemControllerTest, OpeningLoginItemsThatFailsTellsTheUserWhere) {
  LoginItemController::OpenSystemSettings();
  EXPECT_EQ(item->openSettingsCalls, 1);
  EXPECT_TRUE(platform->messageBox->Shown().isEmpty());

  item->openSettingsThrows = true;
  LoginItemController::OpenSystemSettings();
  EXPECT_TRUE(Logged("Lumetra could not open Login Items: System Settings could not be opened."));
  EXPECT_EQ(platform->messageBox->Shown(),
            QStringList{"Open the desktop's startup applications settings to allow Lumetra to "
                        "open at login."});
}

TEST_F(LoginItemControllerTest, ReconcilingWaitsForTheEndOfStartUp) {
  SetBool("StartOnLogin", true);
  // Preferences reloaded during start-up must not register anything yet; the wish set above would
  // otherwise do so at once.
  Startup::ApplicationStartupHandled = false;
  LoginItemController::ReconcileAfterPreferencesReload();
  EXPECT_EQ(item->registerCalls, 0);

  Startup::ApplicationStartupHandled = true;
  LoginItemController::ReconcileAfterPreferencesReload();
  EXPECT_EQ(item->status, LoginItemStatus::kEnabled);
  EXPECT_TRUE(Bool("LumetraModernLoginItemMigrated"));
  EXPECT_TRUE(Logged("Lumetra login item synchronized after preferences were reloaded."));
}

// The real autostart entry behind the controller, with what a user's folder
// may hold in its place.
class AutostartControllerTest : public LoginItemControllerTest {
 protected:
  // The order matters: the entry's path comes from the config folder, so that is redirected first,
  // and the path is read before the object is handed over. Afterwards the simulated item of the
  // base class no longer receives the controller's calls.
  void SetUp() override {
    LoginItemControllerTest::SetUp();
    ASSERT_TRUE(config.isValid());
    XdgFolders::SetConfigHome(config.path());
    auto real = std::make_unique<XdgAutostartLoginItem>(exe);
    entry = real->EntryPath();
    Platform::SetLoginItem(std::move(real));
  }
  void TearDown() override {
    // The temporary folder is deleted with the fixture after this, so the roots must stop pointing
    // at it first.
    XdgFolders::ResetRoots();
    LoginItemControllerTest::TearDown();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir config;
  QTemporaryDir elsewhere;
  const QString exe = "/opt/Lumetra/bin/lumetra";
  QString entry;
};

TEST_F(AutostartControllerTest, ALinkOrAForeignEntryReadsAsOffAndIsReplacedNotWrittenThrough) {
  QDir().mkpath(config.filePath("autostart"));
  const QString target = elsewhere.filePath("other.desktop");
  const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n";
  Write(target, foreign);
  ASSERT_TRUE(QFile::link(target, entry));

  EXPECT_EQ(LoginItemController::ReadStatus(), LoginItemStatus::kNotRegistered);
  EXPECT_EQ(LoginItemController::StatusText(), "Not installed: does not open at login");
  // Off already: switching off leaves what is not ours alone.
  EXPECT_TRUE(SetEnabled(false));
  EXPECT_TRUE(QFileInfo(entry).isSymLink());

  EXPECT_TRUE(SetEnabled(true));
  // A plain file now stands where the link was. Had the write followed the link, the other
  // program's entry would hold ours.
  EXPECT_FALSE(QFileInfo(entry).isSymLink());
  EXPECT_EQ(LoginItemController::ReadStatus(), LoginItemStatus::kEnabled);
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), foreign);

  EXPECT_TRUE(SetEnabled(false));
  // exists follows links, and the target is still there, so a link left behind would show here
  // too.
  EXPECT_FALSE(QFileInfo::exists(entry));
  EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(AutostartControllerTest, AFolderInTheWayOrNoFolderToWriteInFailsWithItsReason) {
  struct Row {
    const char* what;
    std::function<void()> arrange;
  } rows[] = {
      {"a folder at the entry", [&] { QDir().mkpath(entry); }},
      {"a file where the folder goes", [&] { Write(config.filePath("autostart"), "x"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The first call clears a folder and the second a plain file, so whichever obstacle the row
    // before left is gone.
    QDir(config.filePath("autostart")).removeRecursively();
    QFile::remove(config.filePath("autostart"));
    row.arrange();
    EXPECT_FALSE(SetEnabled(true));
    EXPECT_TRUE(LastError().startsWith("could not ")) << LastError().toStdString();
    EXPECT_TRUE(LastError().contains(entry)) << LastError().toStdString();
    EXPECT_EQ(LoginItemController::ReadStatus(), LoginItemStatus::kNotRegistered);
  }
}

}  // namespace
