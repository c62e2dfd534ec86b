#include "platform/statusbar/QtStatusBar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/statusbar/QtMenuRenderer.h"

namespace {
constexpr int kEmbedPollMs = 100;
// How often and how long the icon is looked for before waiting work runs.
constexpr int kShownPollMs = 20;
constexpr int kShownLimitMs = 5000;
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

void QtStatusBar::WhenShown(std::function<void()> then) {
  mWaiting.append(std::move(then));
  if (!mWaitingTimer) WaitUntilShown(kShownLimitMs / kShownPollMs);
}

namespace {
// Whether the tray shows the icon: Qt's window of the icon is mapped, which
// an embedding tray does once it has taken it (its size alone is known at
// once). A tray of the desktop's own, over D-Bus, has no such window.
bool IconWindowExposed() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
      return widget->windowHandle() && widget->windowHandle()->isExposed();
  return true;
}
}  // namespace

void QtStatusBar::WaitUntilShown(int attempts) {
  const bool shown = !mItem || (mItem->isVisible() && IconWindowExposed());
  if (!shown && attempts > 0) {
    mWaitingTimer = true;
    QTimer::singleShot(kShownPollMs, this, [this, attempts] { WaitUntilShown(attempts - 1); });
    return;
  }
  mWaitingTimer = false;
  for (const std::function<void()>& then : std::exchange(mWaiting, {})) then();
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

QPoint QtStatusBar::MenuPlacement(const QRect& icon, const QRect& menu, const QRect& available) {
  if (icon.bottom() + 1 + menu.height() <= available.bottom()) return menu.topLeft();
  return {menu.left(), std::max(available.top(), icon.top() - menu.height())};
}

namespace {
// Moves the menu above the icon where it does not fit below, once Qt has
// laid it out and placed it for showing and before it is mapped: no layout
// pass of its own.
class MenuPlacer : public QObject {
 public:
  MenuPlacer(QMenu* menu, const QRect& icon) : QObject(menu), mIcon(icon) {
    menu->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* menu = static_cast<QWidget*>(watched);
    menu->removeEventFilter(this);
    if (QScreen* screen = QGuiApplication::screenAt(mIcon.center())) {
      const QPoint at =
          QtStatusBar::MenuPlacement(mIcon, menu->geometry(), screen->availableGeometry());
      if (at != menu->pos()) menu->move(at);
    }
    return false;
  }

 private:
  QRect mIcon;
};
}  // namespace

void QtStatusBar::PopUpMenu(const NativeMenuRef& menu, ChosenHandler chosen) {
  QMenu* shown = QtMenuRenderer::Render(menu, std::move(chosen));
  if (!shown) return;
  std::unique_ptr<QMenu> owner(shown);
  mOpenMenu = shown;
  // Under the icon where the tray tells where it is; Qt keeps the menu on
  // the screen, and the placer puts it above the icon on a bottom panel.
  const QRect icon = mItem ? mItem->geometry() : QRect();
  if (icon.isValid()) new MenuPlacer(shown, icon);
  shown->exec(icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : QCursor::pos());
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
