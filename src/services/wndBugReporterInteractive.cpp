#include "services/wndBugReporterInteractive.h"

wndBugReporterInteractive::wndBugReporterInteractive() {
  setWindowTitle(QStringLiteral("Contact Support"));
}
