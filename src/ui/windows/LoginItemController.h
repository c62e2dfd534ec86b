#pragma once
// Stand-in for the login-item controller: at start-up the stored wish
// "StartOnLogin" is applied once and then mirrored from the login item's
// state; after the preferences load it is applied again. The settings
// window's controller replaces it.

namespace LoginItemController {
void Initialize();
void ReconcileAfterPreferencesReload();
}  // namespace LoginItemController
