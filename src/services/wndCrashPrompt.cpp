#include "services/wndCrashPrompt.h"

#include <QLabel>
#include <QVBoxLayout>

#include "services/BugReporter.h"

wndCrashPrompt::wndCrashPrompt() {
  setWindowTitle(QStringLiteral("Lumetra"));
  mText = new QLabel(this);
  mText->setTextFormat(Qt::PlainText);
  mText->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mText);
}

void wndCrashPrompt::ConfigureControls() {
  const QString pending = BugReporter::PendingCrashText();
  mText->setText(pending.isEmpty()
                     ? QStringLiteral("Lumetra did not quit normally the last time it was used.")
                     : pending);
}
