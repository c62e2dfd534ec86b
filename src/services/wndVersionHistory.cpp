#include "services/wndVersionHistory.h"

#include <QTextBrowser>
#include <QVBoxLayout>

wndVersionHistory::wndVersionHistory() {
  setWindowTitle(QStringLiteral("Version History"));
  resize(600, 500);
  htmlMessage = new QTextBrowser(this);
  // The page is ours; links in it go to the browser, never into the viewer.
  htmlMessage->setOpenLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(htmlMessage);
}

void wndVersionHistory::ShowShared(const QUrl& page) {
  if (auto* open = Windowing::FirstOpenWindow<wndVersionHistory>()) {
    open->Show(QString(), false);
    return;
  }
  auto* window = new wndVersionHistory();
  window->htmlMessage->setSource(page);
  window->Show(QString(), false);
}
