#include "ui/windows/LoginItemController.h"

#include "app/Startup.h"
#include "foundation/CorePreferences.h"
#include "foundation/DebugLog.h"
#include "foundation/GlobalMethods.h"
#include "platform/loginitem/LoginItemService.h"

namespace LoginItemController {
namespace {
bool Preference(const char* key) {
  return CorePreferences::GetPrefsBoolValue(QString::fromLatin1(key), {}, false);
}
void SetPreference(const char* key, bool value) {
  CorePreferences::SetPrefsValue(QString::fromLatin1(key), value, false, {});
}
bool ApplyWish() {
  return GlobalMethods::LoginHelperMainAppEnabledTQR(Preference("StartOnLogin"), {}, {});
}
// -1 when the state cannot be read.
int ReadStatus() {
  try {
    return Platform::loginItem().Status();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra login item status: ") +
                             QString::fromUtf8(e.what()));
    return -1;
  }
}
}  // namespace

void Initialize() {
  if (!Preference("LumetraModernLoginItemMigrated")) {
    if (!ApplyWish()) return;
    SetPreference("LumetraModernLoginItemMigrated", true);
  }
  // There never was an earlier login helper on this platform.
  if (!Preference("LumetraLegacyLoginItemRetired"))
    SetPreference("LumetraLegacyLoginItemRetired", true);
  const int status = ReadStatus();
  if (status >= 0)
    SetPreference("StartOnLogin", status == LoginItemStatus::kEnabled ||
                                      status == LoginItemStatus::kRequiresApproval);
}

void ReconcileAfterPreferencesReload() {
  if (!Startup::ApplicationStartupHandled) return;
  if (ApplyWish()) {
    SetPreference("LumetraModernLoginItemMigrated", true);
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra login item synchronized after preferences were reloaded."));
  } else {
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "Lumetra could not synchronize its login item after preferences were reloaded: "
        "The login item could not be updated."));
  }
}
}  // namespace LoginItemController
