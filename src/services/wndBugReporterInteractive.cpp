#include "services/wndBugReporterInteractive.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "services/bugreport/ccBugReporter.h"

wndBugReporterInteractive::wndBugReporterInteractive() {
  resize(600, 550);
  setMinimumSize(600, 550);
  setMaximumSize(32000, 32000);
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  auto* form = new ccBugReporter(this);
  form->setObjectName(QStringLiteral("myBugReporter"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
}

ccBugReporter* wndBugReporterInteractive::myBugReporter() const {
  return findChild<ccBugReporter*>(QStringLiteral("myBugReporter"));
}

void wndBugReporterInteractive::Closing() {
  if (ccBugReporter* form = myBugReporter()) form->Event_Closing();
}
