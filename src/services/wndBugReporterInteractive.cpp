#include "services/wndBugReporterInteractive.h"

#include <QVBoxLayout>

#include "services/ServiceWindowParts.h"
#include "services/bugreport/ccBugReporter.h"

wndBugReporterInteractive::wndBugReporterInteractive() {
  ShowsMenuBar = true;
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);
  auto* form = new ccBugReporter(this);
  form->setObjectName(QStringLiteral("myBugReporter"));
  // The form's size is the content area's, below the menu bar.
  form->setMinimumSize(600, 550);
  form->setMaximumSize(32000, 32000);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  resize(600, 550);
  ServiceWindowParts::CentreOnMainScreen(this);
}

ccBugReporter* wndBugReporterInteractive::myBugReporter() const {
  return findChild<ccBugReporter*>(QStringLiteral("myBugReporter"));
}

bool wndBugReporterInteractive::MayQuit() {
  ccBugReporter* form = myBugReporter();
  return !form || form->KeepOrDiscardTypedText();
}

bool wndBugReporterInteractive::CancelClosing(bool appQuitting) {
  if (appQuitting) return false;
  ccBugReporter* form = myBugReporter();
  return form && !form->KeepOrDiscardTypedText();
}

void wndBugReporterInteractive::Closing() {
  if (ccBugReporter* form = myBugReporter()) form->Event_Closing();
}
