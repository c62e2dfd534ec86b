/*
 * Holds one bug-report form in a scrolling page and passes the window's quit, close and closing
 * events on to it. The form is looked up afresh each time, and the handlers cope with finding
 * none.
 */
#include "services/wndBugReporterInteractive.h"

#include <QVBoxLayout>

#include "services/ServiceWindowParts.h"
#include "services/bugreport/ccBugReporter.h"
#include "ui/windowing/ScrollingPage.h"

wndBugReporterInteractive::wndBugReporterInteractive() {
  ShowsMenuBar = true;
  // The size and the minimum are the form's, below the menu bar.
  MenuBarAddsToSize = true;
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);
  setMinimumSize(600, 550);
  setMaximumSize(32000, 32000);
  auto* form = new ccBugReporter(this);
  // myBugReporter finds the form by this very name, so both spellings have to change together.
  form->setObjectName(QStringLiteral("myBugReporter"));
  // On a screen too small for the window, the form scrolls.
  form->HoldControlsApart();
  form->resize(600, 550);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ScrollingPage(form, this));
  resize(600, 550);
  ServiceWindowParts::CentreOnMainScreen(this);
}

ccBugReporter* wndBugReporterInteractive::myBugReporter() const {
  return findChild<ccBugReporter*>(QStringLiteral("myBugReporter"));
}

bool wndBugReporterInteractive::MayQuit() {
  ccBugReporter* form = myBugReporter();
  // With no form there is no typed text to lose, so the quit may go ahead.
  return !form || form->KeepOrDiscardTypedText();
}

bool wndBugReporterInteractive::CancelClosing(bool appQuitting) {
  if (appQuitting) return false;
  ccBugReporter* form = myBugReporter();
  // The sense is the reverse of MayQuit: true stops the closing, so Cancel, a false from the form,
  // gives true here.
  return form && !form->KeepOrDiscardTypedText();
}

void wndBugReporterInteractive::Closing() {
  if (ccBugReporter* form = myBugReporter()) form->Event_Closing();
}
