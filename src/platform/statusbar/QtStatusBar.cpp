#include "platform/statusbar/QtStatusBar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include "platform/statusbar/QtMenuRenderer.h"

namespace {
constexpr int kEmbedPollMs = 100;
}  // namespace

QtStatusBar::QtStatusBar(std::unique_ptr<TrayAppearance> appearance)
    : mAppearance(std::move(appearance)) {
  if (!mAppearance) mAppearance = std::make_unique<SimulatedTrayAppearance>();
  mAppearance->SetChangedHandler([this] {
    ShowIcon();
    // A new tray embeds the icon again.
    RetintOnceEmbedded();
  });
  // Without tray colours the tint follows the palette.
  if (qApp) qApp->installEventFilter(this);
}

QtStatusBar::~QtStatusBar() = default;

bool QtStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) ShowIcon();
  return false;
}

bool QtStatusBar::IsAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool QtStatusBar::CreateItem() {
  mItem = std::make_unique<QSystemTrayIcon>();
  // The tray reports a press of the primary button as a trigger and of the
  // secondary one as a context request: both open the one menu.
  connect(
      mItem.get(), &QSystemTrayIcon::activated, this,
      [this](QSystemTrayIcon::ActivationReason reason) {
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) && mAction)
          mAction();
      });
  return true;
}

void QtStatusBar::Configure(const NativeImageRef& image, const QString& toolTip) {
  if (!mItem) return;
  mImage = image;
  mTint = QColor();
  ShowIcon();
  mItem->setToolTip(toolTip);
  mItem->show();
  RetintOnceEmbedded();
}

// The tray embeds the icon a moment after it is shown; only then does the
// panel around it show.
void QtStatusBar::RetintOnceEmbedded(int attempts) {
  QTimer::singleShot(kEmbedPollMs, this, [this, attempts] {
    if (!mItem) return;
    if (mItem->geometry().isValid())
      ShowIcon();
    else if (attempts > 1)
      RetintOnceEmbedded(attempts - 1);
  });
}

void QtStatusBar::ShowIcon() {
  if (!mItem) return;
  const QColor tint = TrayTint(mAppearance->Colors(mItem->geometry()), QApplication::palette());
  if (tint == mTint && !mItem->icon().isNull()) return;
  mTint = tint;
  QIcon icon;
  if (mImage) {
    // A template image takes the colour that stands out on the tray.
    NativeImage drawn = *mImage;
    if (drawn.isTemplate && !drawn.tint.isValid()) drawn.tint = tint;
    for (int pixels : {16, 22, 24, 32, 48, 64}) {
      QImage picture = drawn.Render(QSize(pixels, pixels));
      if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
  }
  mItem->setIcon(icon);
}

void QtStatusBar::PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) {
  QMenu* shown = QtMenuRenderer::Render(menu, std::move(chosen));
  if (!shown) return;
  std::unique_ptr<QMenu> owner(shown);
  mOpenMenu = shown;
  // Under the icon where the tray tells where it is; Qt keeps the menu on
  // the screen, above the icon on a bottom panel.
  QRect icon = mItem ? mItem->geometry() : QRect();
  QPoint at = icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : QCursor::pos();
  if (icon.isValid()) {
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    const QSize size = shown->sizeHint();
    if (screen && at.y() + size.height() > screen->availableGeometry().bottom())
      at = icon.topLeft() - QPoint(0, size.height());
  }
  shown->exec(at);
  mOpenMenu = nullptr;
}

void QtStatusBar::CancelTracking() {
  if (mOpenMenu) mOpenMenu->close();
}

void QtStatusBar::CloseItem() {
  if (!mItem) return;
  mItem->hide();
  mItem.reset();
}
