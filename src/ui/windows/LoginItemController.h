#pragma once
// Opening at login: the stored wish "StartOnLogin" applied to the system's
// login item, the item's status read back and described, and the one-time
// steps of the move to the login-item service (the migration of the wish and
// the retirement of the earlier helper). The system's state wins over the
// wish: whenever its status can be read, the wish is rewritten to match.

#include <QString>

namespace LoginItemController {
// Start-up: the migration when still due, the retirement, then "StartOnLogin"
// rewritten from the status.
void Initialize();
// The end of start-up: the wish applied again once start-up is handled.
void ReconcileAfterPreferencesReload();
// True when the login item is now on (or waiting for approval) as asked, or
// off; otherwise LastError says why.
bool SetEnabled(bool enable);
// The status code, -1 when there is no service or it cannot be read.
int ReadStatus();
// The one-line description of a status; -2 reads the status first.
QString StatusText(int status = -2);
// Shows where login items are managed, or a message saying where.
void OpenSystemSettings();
QString LastError();
void RetireLegacyHelper();
}  // namespace LoginItemController
