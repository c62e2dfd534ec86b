/*
 * Reads both preferences afresh on every tick after start-up, so a changed setting counts from the
 * next tick on; unset, they leave update checks off and notice checks on.
 */
#include "services/TimerCheckWebGlobal.h"

#include "app/Startup.h"
#include "foundation/CorePreferences.h"
#include "services/LegacyUpdateEngine.h"
#include "services/WebNotices.h"

void TimerCheckWebGlobal::Action() {
  if (!Startup::ApplicationStartupHandled) return;
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("CheckUpdatesAtStartup"), {}, false))
    CoreBasicUI::ShowCheckForUpdates({}, true);
  if (!CorePreferences::GetPrefsBoolValue(QStringLiteral("WebNoticesCheckDisabled"), {}, false))
    CoreWhiteLabel::CheckForWebNotices();
}
