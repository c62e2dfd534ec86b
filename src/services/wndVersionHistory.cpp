#include "services/wndVersionHistory.h"

#include <QShortcut>
#include <QVBoxLayout>

#include "services/ServiceWindowParts.h"
#include "ui/controls/HTMLViewerTQR.h"

// A floating window: not listed in the Window menu, and hidden while another
// window is shown over its parent.
wndVersionHistory::wndVersionHistory() : WindowTQR(nullptr, WindowType::kFloating) {
  setWindowTitle(QStringLiteral("Version History"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  resize(600, 400);
  // The same viewer as the release notes: no scripts, nothing remote, only
  // https links, and those in the browser.
  htmlMessage = new HTMLViewerTQR(this);
  htmlMessage->setObjectName(QStringLiteral("htmlMessage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(htmlMessage);
  // Escape closes it, as it closes the program's other small windows.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  ServiceWindowParts::CentreOnMainScreen(this);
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

bool wndVersionHistory::HandleMenuItem(const QString& itemName) {
  if (WindowTQR::HandleMenuItem(itemName)) return true;
  return ServiceWindowParts::HandleViewerEdit(htmlMessage, itemName);
}
