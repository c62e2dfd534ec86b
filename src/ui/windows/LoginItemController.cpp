/*
 * Every change of the login item goes through SetEnabled, which reads the service's status,
 * registers or unregisters when that status is not the wanted one, then reads the status again
 * before deciding whether it worked. Initialize and ReconcileAfterPreferencesReload feed it the
 * stored wish, and each success also tries to retire the earlier helper. Two stored flags keep the
 * migration and the retirement from being repeated once done. Standard exceptions from the service
 * end here as a log entry, a false result or a status of -1.
 */
#include "ui/windows/LoginItemController.h"

#include "app/Startup.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/CorePreferences.h"
#include "foundation/ResetRegistry.h"
#include "platform/loginitem/LoginItemService.h"
#include "ui/windows/MsgBoxTQR.h"

namespace LoginItemController {
namespace {
// Why the latest SetEnabled failed; empty after a success, because SetEnabled clears it on entry
// and only Fail fills it. Trouble in ReadStatus or RetireLegacyHelper is logged without touching
// it.
QString mLastError;

void ResetState() { mLastError.clear(); }
const bool kResetRegistered = ResetRegistry::Register("LoginItemController", &ResetState);

bool Preference(const char* key) {
  return CorePreferences::GetPrefsBoolValue(QString::fromLatin1(key), {}, false);
}
void SetPreference(const char* key, bool value) {
  CorePreferences::SetPrefsValue(QString::fromLatin1(key), value, false, {});
}
void Log(const QString& text) { CoreBasicUI::DebugLogTQR(text); }
// An item waiting for approval counts as on, so it is not registered a second time and Initialize
// does not switch the stored wish off.
bool IsOpeningAtLogin(int status) {
  return status == LoginItemStatus::kEnabled || status == LoginItemStatus::kRequiresApproval;
}
// The program's own login item, or null when the system offers none.
LoginItemService* MainAppService() {
  LoginItemService& service = Platform::loginItem();
  return service.IsAvailable() ? &service : nullptr;
}

bool Fail(const QString& reason) {
  mLastError = reason;
  Log(QStringLiteral("Lumetra login item: ") + mLastError);
  return false;
}
}  // namespace

bool SetEnabled(bool enable) {
  mLastError.clear();
  try {
    LoginItemService* service = MainAppService();
    if (!service) return Fail(QStringLiteral("macOS did not provide a login item service."));
    int status = service->Status();
    // Already as asked, so the service is left alone. kNotFound does not count as off here:
    // disabling from that state still calls Unregister and is judged by what follows.
    if ((enable && IsOpeningAtLogin(status)) ||
        (!enable && status == LoginItemStatus::kNotRegistered)) {
      RetireLegacyHelper();
      return true;
    }
    bool ok = enable ? service->Register() : service->Unregister();
    // Fetched before the service is asked for its status again, so the text belongs to the call
    // that just failed.
    const QString error = ok ? QString() : service->ErrorDescription();
    // The second status can turn a reported failure into a success, never the reverse: Register
    // returning false with kRequiresApproval still ends as true.
    status = service->Status();
    // Waiting for the user's approval counts as registered.
    if ((enable && status == LoginItemStatus::kRequiresApproval) ||
        (!enable && status == LoginItemStatus::kNotRegistered))
      ok = true;
    if (ok) {
      Log(QStringLiteral("Lumetra login item updated; state %1.").arg(status));
      RetireLegacyHelper();
      return true;
    }
    return Fail(error.isEmpty() ? QStringLiteral("The login item could not be updated.") : error);
  } catch (const std::exception& e) {
    return Fail(FailureMessage(e));
  }
}

void Initialize() {
  if (!Preference("LumetraModernLoginItemMigrated")) {
    // A failed migration is tried again at the next start-up.
    if (!SetEnabled(Preference("StartOnLogin"))) return;
    SetPreference("LumetraModernLoginItemMigrated", true);
  }
  // Matters on later starts, when the migration is done but the helper was still enabled last
  // time; once the retirement flag is set it returns at once.
  RetireLegacyHelper();
  const int status = ReadStatus();
  // A status of -1 means no answer, and the stored wish then stays as it was instead of being
  // overwritten with false.
  if (status >= 0) SetPreference("StartOnLogin", IsOpeningAtLogin(status));
}

void ReconcileAfterPreferencesReload() {
  if (!Startup::ApplicationStartupHandled) return;
  if (SetEnabled(Preference("StartOnLogin"))) {
    // A success here also settles a migration that failed in Initialize, so the next start skips
    // it.
    SetPreference("LumetraModernLoginItemMigrated", true);
    Log(QStringLiteral("Lumetra login item synchronized after preferences were reloaded."));
  } else {
    Log(QStringLiteral(
            "Lumetra could not synchronize its login item after preferences were reloaded: ") +
        LastError());
  }
}

void RetireLegacyHelper() {
  if (Preference("LumetraLegacyLoginItemRetired")) return;
  try {
    LoginItemService& service = Platform::loginItem();
    try {
      service.DisableLegacyHelper();
    } catch (const std::exception&) {
      // Whether it is still on is asked next; that answer decides.
    }
    // If this question throws, the outer handler logs it and the flag stays unset, so the next
    // call tries again.
    if (service.LegacyHelperEnabled()) {
      Log(QStringLiteral(
          "Lumetra previous login helper is still enabled; retirement will be retried."));
      return;
    }
    SetPreference("LumetraLegacyLoginItemRetired", true);
    Log(QStringLiteral("Lumetra retired its previous login helper."));
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra previous login helper cleanup: ") + FailureMessage(e));
  }
}

int ReadStatus() {
  try {
    LoginItemService* service = MainAppService();
    return service ? service->Status() : -1;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra login item status: ") + FailureMessage(e));
    return -1;
  }
}

QString StatusText(int status) {
  // -2 only asks for a fresh reading. If that yields -1, the switch ends in its default text.
  if (status == -2) status = ReadStatus();
  switch (status) {
    case LoginItemStatus::kEnabled:
      return QStringLiteral("Installed: opens at login");
    case LoginItemStatus::kRequiresApproval:
      return QStringLiteral("Registered: needs approval in Login Items");
    case LoginItemStatus::kNotFound:
      return QStringLiteral("Not installed: install Lumetra and try again");
    case LoginItemStatus::kNotRegistered:
      return QStringLiteral("Not installed: does not open at login");
    default:
      return QStringLiteral("Login item status is unavailable");
  }
}

void OpenSystemSettings() {
  try {
    Platform::loginItem().OpenSystemSettingsLoginItems();
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra could not open Login Items: ") + FailureMessage(e));
    CoreBasicUI::MsgBoxTQR(
        QStringLiteral("Open the desktop's startup applications settings to allow Lumetra to "
                       "open at login."),
        false, true, false, nullptr);
  }
}

QString LastError() { return mLastError; }
}  // namespace LoginItemController
