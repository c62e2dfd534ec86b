#include "platform/statusbar/QtStatusBar.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iterator>

#include "platform/statusbar/QtMenuRenderer.h"

namespace {
constexpr int kEmbedPollMs = 100;
// How often and how long the icon is looked for before waiting work runs.
constexpr int kShownPollMs = 20;
constexpr int kShownLimitMs = 5000;
// The sizes of the icon's pictures: the icon is painted from the one that
// fits the place the tray gives it.
constexpr int kIconPixels[] = {16, 22, 24, 32, 48, 64};

// Whether the tray shows the icon. An embedding tray shows it in a window of
// the program's own at the icon's place, mapped once the tray has taken it
// (the place is known before that); a tray of the desktop's own has no such
// window and shows the icon at once.
bool IconShown(const QSystemTrayIcon& item) {
  if (!item.isVisible()) return false;
  const QRect place = item.geometry();
  if (!place.isValid()) return true;
  // Every window: Qt leaves an embedded one out of its top-level ones.
  bool sized = false;
  for (const QWindow* window : QGuiApplication::allWindows()) {
    if (window->size() != place.size()) continue;
    if (window->mapToGlobal(QPoint(0, 0)) == place.topLeft()) return window->isExposed();
    sized = true;
  }
  // Both places are asked of the server: a window of the icon's size
  // elsewhere was moved by the tray in between.
  return !sized;
}

// The smallest usual size whose picture covers `pixels`, else the largest.
int CoveringPixels(const QSize& pixels) {
  const qint64 area = qint64(pixels.width()) * pixels.height();
  for (int side : kIconPixels)
    if (qint64(side) * side >= area) return side;
  return kIconPixels[std::size(kIconPixels) - 1];
}

// The icon paints a place from the picture of the usual size that covers it,
// scaled down to fit, as an icon of a picture for every usual size does. Each
// picture is drawn the first time it is asked for: an embedding tray paints
// one place, a tray of the desktop's own asks for every size, and drawing
// them all at start would be paid for pictures nobody shows.
class TrayIconEngine : public QIconEngine {
 public:
  explicit TrayIconEngine(NativeImage image) : mImage(std::move(image)) {}

  QIconEngine* clone() const override { return new TrayIconEngine(*this); }
  QString key() const override { return QStringLiteral("TrayIconEngine"); }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = CoveringPixels(size);
    QSize shown(side, side);
    if (side > size.width() || side > size.height()) shown.scale(size, Qt::KeepAspectRatio);
    return shown;
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : kIconPixels) sizes.append(QSize(side, side));
    return sizes;
  }

  // Qt's own icon of the one picture scales it down and gives the other
  // looks, as it did from the pictures of every size.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Picture(CoveringPixels(size)).pixmap(size, 1.0, mode, state);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio =
        painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
    Picture(CoveringPixels(rect.size() * ratio)).paint(painter, rect, Qt::AlignCenter, mode, state);
  }

 private:
  QIcon Picture(int side) {
    if (const auto drawn = mPictures.constFind(side); drawn != mPictures.cend()) return *drawn;
    // Copied, so that the painter the drawing made is not kept with it.
    const QImage picture = mImage.Render(QSize(side, side)).copy();
    return *mPictures.insert(side, QIcon(QPixmap::fromImage(picture)));
  }

  NativeImage mImage;
  QHash<int, QIcon> mPictures;
};

// A template image takes the colour that stands out on the tray.
QIcon TrayIcon(const NativeImage& image, const QColor& tint) {
  if (image.picture.isNull() && image.icon.isNull()) return QIcon();
  NativeImage drawn = image;
  if (drawn.isTemplate && !drawn.tint.isValid()) drawn.tint = tint;
  return QIcon(new TrayIconEngine(std::move(drawn)));
}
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
    if (mItem->geometry().isValid() && IconShown(*mItem))
      ShowIcon();
    else if (attempts > 1)
      RetintOnceEmbedded(attempts - 1);
  });
}

void QtStatusBar::WhenShown(std::function<void()> then) {
  mWaiting.append(std::move(then));
  if (!mWaitingTimer) WaitUntilShown(kShownLimitMs / kShownPollMs);
}

void QtStatusBar::WaitUntilShown(int attempts) {
  const bool shown = !mItem || IconShown(*mItem);
  if (!shown && attempts > 0) {
    mWaitingTimer = true;
    QTimer::singleShot(kShownPollMs, this, [this, attempts] { WaitUntilShown(attempts - 1); });
    return;
  }
  mWaitingTimer = false;
  for (const std::function<void()>& then : std::exchange(mWaiting, {})) then();
}

// Qt rounds the pixels to whole points: the place may lie a pixel off the
// icon's, where the panel shows as well.
QRect QtStatusBar::InPixels(const IconPlace& place) {
  if (!place.icon.isValid()) return {};
  const QPoint origin = place.screen.topLeft();
  return {origin + (place.icon.topLeft() - origin) * place.ratio, place.icon.size() * place.ratio};
}

QtStatusBar::IconPlace QtStatusBar::Place() const {
  const QRect icon = mItem ? mItem->geometry() : QRect();
  if (!icon.isValid()) return {};
  const QScreen* screen = QGuiApplication::screenAt(icon.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {icon, {}, 1};
  return {icon, screen->geometry(), screen->devicePixelRatio()};
}

void QtStatusBar::ShowIcon() {
  if (!mItem) return;
  // The tray's pixels are read where the icon shows, whatever Qt's scale.
  const QColor tint = TrayTint(mAppearance->Colors(InPixels(Place())), QApplication::palette());
  if (tint == mTint && !mItem->icon().isNull()) return;
  mTint = tint;
  mItem->setIcon(mImage ? TrayIcon(*mImage, tint) : QIcon());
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
