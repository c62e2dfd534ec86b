#include "ui/windowing/WindowTQR.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/ExtensionRectControl.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "app/SystemFonts.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "foundation/GlobalMethods.h"
#include "foundation/HeapTrim.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/windowframes/WindowFrames.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/PageFocus.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/TextFit.h"
#include "ui/windowing/UndoResetHook.h"
#include "ui/windowing/WindowMenu.h"
#include "ui/windowing/WindowScreens.h"

namespace {
quint64 gNextSerial = 1;

Qt::WindowFlags FlagsFor(int type) {
  if (type == WindowType::kGlobalFloating) return Qt::Tool | Qt::WindowStaysOnTopHint;
  if (type == WindowType::kFloating) return Qt::Tool;
  return Qt::Window;
}

using Windowing::Guarded;

// A window made with its own button hints has the buttons it names; any
// other gets what the window manager gives every window.
bool HasButton(const QWidget* window, Qt::WindowType hint) {
  const Qt::WindowFlags flags = window->windowFlags();
  return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(hint);
}

void EnableIfPresent(DesktopMenuItemTQR* (*accessor)()) {
  if (DesktopMenuItemTQR* item = accessor()) item->Enable();
}

// A panel that grows or a screen that changes its free area fits the open
// windows into what is left: at once, and in a storm of changes once a gap,
// with the last area. Never destroyed: the scheduler may be gone before the
// statics.
const char kFreeAreas = 0;
Scheduler::CoalescedCall& FreeAreaRefit() {
  static auto* const refit =
      new Scheduler::CoalescedCall({&kFreeAreas, "KeepWindowsOnScreen"},
                                   {0, 0, Windowing::kRefitGapMs}, &Windowing::KeepWindowsOnScreen);
  return *refit;
}

void WatchFreeAreas() {
  static QPointer<QGuiApplication> watched;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!application || watched == application) return;
  watched = application;
  const auto watch = [](QScreen* screen) {
    QObject::connect(screen, &QScreen::availableGeometryChanged, screen,
                     [] { FreeAreaRefit().Request(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(application, &QGuiApplication::screenAdded, application, watch);
}

// Whether a new window needs the application brought forward first; the
// first question that answers yes decides.
bool ActivationNeeded() {
  ApplicationActivation& activation = Platform::activation();
  if (activation.ActivationPolicy() != ActivationPolicy::kRegular) return true;
  if (!activation.IsFrontmost()) return true;
  return activation.DeclaresUIElement();
}
}  // namespace

WindowTQR::WindowTQR(QWidget* parent, int type)
    : QWidget(parent, FlagsFor(type)), mType(type), mSerial(gNextSerial++) {
  WatchFreeAreas();
  // A closed window is gone, as the framework's windows are.
  setAttribute(Qt::WA_DeleteOnClose);
  WindowList::Add(this);
  SetupWindowBasics();
}

WindowTQR::~WindowTQR() {
  TeardownWindow();
  WindowList::Remove(this);
  // What the window's widgets free goes back to the system once all is quiet.
  HeapTrim::RequestSoon();
}

quintptr WindowTQR::Handle() const { return static_cast<quintptr>(internalWinId()); }

void WindowTQR::SetupWindowBasics() {
  if (mHasInitialized) return;
  mHasInitialized = true;
  mResizeWait = std::make_unique<TimerWindowResizeWait>();
  mResizeWait->SetInterface(this);
  mWaitNotFullScreen = std::make_unique<TimerWindowWaitNotFullScreen>();
  mWaitNotFullScreen->SetInterface(this);
  mWaitNotFullScreen->SetPeriod(1);
  mWaitNotFullScreen->SetRunMode(Scheduler::Timer::Mode::Off);
}

void WindowTQR::TeardownWindow() {
  if (mResizeWait) {
    mResizeWait->SetRunMode(Scheduler::Timer::Mode::Off);
    mResizeWait->SetInterface(nullptr);
    mResizeWait.reset();
  }
  if (mWaitNotFullScreen) {
    mWaitNotFullScreen->SetRunMode(Scheduler::Timer::Mode::Off);
    mWaitNotFullScreen->SetInterface(nullptr);
    mWaitNotFullScreen.reset();
  }
  if (mDelegate) {
    mDelegate->SetInterface(nullptr);
    mDelegate.reset();
  }
}

void WindowTQR::ShowPlain(QWidget* parent) {
  if (!mHasMenuBar) {
    if (App* app = App::Running()) {
      if (ShowsMenuBar) {
        const QMenuBar* bar = app->MenuBar().InstallIn(this);
        // A content designed without a menu bar above it keeps its size and
        // its minimum under the bar.
        if (MenuBarAddsToSize && bar) {
          const int height = bar->heightForWidth(width()) > 0 ? bar->heightForWidth(width())
                                                              : bar->sizeHint().height();
          // Read first: a window at its minimum grows with it.
          const QSize designed = size();
          setMinimumHeight(minimumHeight() + height);
          resize(designed.width(), designed.height() + height);
        }
      } else {
        app->MenuBar().InstallShortcutsIn(this);
      }
    }
    mHasMenuBar = true;
  }
  // There is nothing to maximise to in a window of a fixed size.
  if (!ResizeableTQR()) SetHasMaximizeBoxTQR(false);
  if (parent && parentWidget() != parent) setParent(parent, windowFlags());
  // Before the show: its Opening lists the windows with this one in front.
  WindowList::BringToFront(this);
  show();
  raise();
}

void WindowTQR::Show(const QString&, bool noActivate) {
  if (ActivationNeeded() && !noActivate) CoreBasicUI::ActivateApplication();
  ShowPlain(nullptr);
  if (!noActivate) activateWindow();
}

namespace {
// Waits while the shown window is up, and no longer once a quit began.
void RunModalLoop(WindowTQR* window) {
  QPointer<WindowTQR> self(window);
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A quit ends the wait even when the window stays: the quit wins.
  const auto quitting = [] {
    const App* app = App::Running();
    return app && app->IsTerminating();
  };
  while (self && self->isVisible() && !quitting())
    loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

void WindowTQR::ShowModal() {
  if (ActivationNeeded()) CoreBasicUI::ActivateApplication();
  setWindowModality(Qt::ApplicationModal);
  ShowPlain(nullptr);
  activateWindow();
  RunModalLoop(this);
}

void WindowTQR::HideFloaters() {
  QList<WindowTQR*> toHide;
  for (QWidget* widget : Windowing::ApplicationWindows()) {
    auto* window = qobject_cast<WindowTQR*>(widget);
    if (!window || !IsFloatingType(window->Type())) continue;
    const quintptr handle = window->Handle();
    mHiddenHandles << handle;
    // The handle alone could name a recycled X11 window; the guard cannot.
    mHiddenFloaters << Floater{window, handle};
    toHide << window;
  }
  for (WindowTQR* window : toHide) window->hide();
}

void WindowTQR::Show(QWidget* parent) {
  if (HideFloatersWhenShow) {
    HideFloaters();
    HasHiddenFloaters = true;
  }
  ShowPlain(parent);
}

void WindowTQR::ShowModal(QWidget* parent) {
  HideFloaters();
  HasHiddenFloaters = true;
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  ShowPlain(parent);
  RunModalLoop(this);
}

void WindowTQR::SetAnimationStyle(qint64 style) {
  if (style == 1) mAnimationBehavior = 4;
  if (style == 2) mAnimationBehavior = 5;
  if (style == 3) mAnimationBehavior = 3;
}

qint64 WindowTQR::StyleMask() const {
  return (HasCloseBoxTQR() ? kClosable : 0) | (HasMinimizeBoxTQR() ? kMiniaturizable : 0) |
         (ResizeableTQR() ? kResizable : 0);
}

bool WindowTQR::HasCloseBoxTQR() const { return HasButton(this, Qt::WindowCloseButtonHint); }

bool WindowTQR::HasMinimizeBoxTQR() const { return HasButton(this, Qt::WindowMinimizeButtonHint); }

bool WindowTQR::HasMaximizeBoxTQR() const { return HasButton(this, Qt::WindowMaximizeButtonHint); }

void WindowTQR::SetButton(Qt::WindowType hint, bool on) {
  if (HasButton(this, hint) == on) return;
  Qt::WindowFlags flags = windowFlags();
  // A window that named no buttons had every one the window manager gives:
  // spelled out, so that taking one away leaves the others.
  if (!flags.testFlag(Qt::CustomizeWindowHint))
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowMaximizeButtonHint;
  flags.setFlag(hint, on);
  // New flags hide the window; a shown one is shown again at once.
  const bool shown = isVisible();
  setWindowFlags(flags);
  if (shown) show();
}

bool WindowTQR::ResizeableTQR() const {
  // A layout that fixes the window's size sets its limits only once it runs.
  if (layout() && layout()->sizeConstraint() == QLayout::SetFixedSize) return false;
  return minimumSize() != maximumSize();
}

void WindowTQR::SetResizeableTQR(bool on) {
  if (ResizeableTQR() == on) return;
  if (!on) {
    mFreeMinimum = DesignedMinimum();
    mFreeMaximum = maximumSize();
    setFixedSize(size());
    return;
  }
  if (layout() && layout()->sizeConstraint() == QLayout::SetFixedSize)
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
  setMinimumSize(mFreeMinimum);
  setMaximumSize(mFreeMaximum != mFreeMinimum ? mFreeMaximum
                                              : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

bool WindowTQR::CancelClosing(bool) { return false; }

bool WindowTQR::CancelClosingTQR(bool appQuitting) {
  if (CancelClosing(appQuitting)) return true;
  // At quit a window that never leaves full screen must not hold it up.
  if (appQuitting) return false;
  if (mWaitNotFullScreen && mWaitNotFullScreen->RunMode() == Scheduler::Timer::Mode::Multiple)
    return true;
  if (!mMacFullScreen) return false;
  ToggleFullScreen();
  if (mWaitNotFullScreen) mWaitNotFullScreen->SetRunMode(Scheduler::Timer::Mode::Multiple);
  return true;
}

void WindowTQR::ToggleFullScreen() {
  if (isFullScreen())
    showNormal();
  else
    showFullScreen();
}

void WindowTQR::SetNSWindowDelegate(std::unique_ptr<WindowTQR_NSWindowDelegate> delegate) {
  if (mDelegate) mDelegate->SetInterface(nullptr);
  mDelegate = std::move(delegate);
  if (mDelegate) mDelegate->SetInterface(this);
}

void WindowTQR::SetNativeToolbar(NSToolbarRef toolbar) {
  if (mNativeToolbar == toolbar) return;
  if (mNativeToolbar) mNativeToolbar->ReleaseWidget();
  mNativeToolbar = std::move(toolbar);
  PlaceToolbar();
}

void WindowTQR::PlaceToolbar() {
  if (!mNativeToolbar) return;
  QToolBar* bar = mNativeToolbar->CreateWidget(this);
  // At the top of the content, under the menu bar the layout keeps apart.
  QLayout* layout = this->layout();
  if (!layout) layout = new QVBoxLayout(this);
  if (auto* box = qobject_cast<QBoxLayout*>(layout))
    box->insertWidget(0, bar);
  else
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
}

CrossToolbarTQR* WindowTQR::GetToolbarTQR() const {
  for (QWidget* control : Windowing::ControlsOf(this))
    if (auto* toolbar = qobject_cast<CrossToolbarTQR*>(control)) return toolbar;
  return nullptr;
}

void WindowTQR::ResetUndo() { Windowing::ResetUndoOf(Windowing::ControlsOf(this)); }

void WindowTQR::SetTop(qint64 top) {
  QRect area = geometry();
  area.moveTop(static_cast<int>(top));
  setGeometry(area);
}

void WindowTQR::SetLeft(qint64 left) {
  QRect area = geometry();
  area.moveLeft(static_cast<int>(left));
  setGeometry(area);
}

void WindowTQR::SetWidth(qint64 width) { resize(static_cast<int>(width), height()); }

void WindowTQR::SetHeight(qint64 height) { resize(width(), static_cast<int>(height)); }

void WindowTQR::GetWindowRect(qint64& top, qint64& left, qint64& width, qint64& height) {
  top = Top();
  left = Left();
  width = Width();
  height = Height();
}

qint64 WindowTQR::GetWindowFrameHeight() const {
  return frameGeometry().height() - geometry().height();
}

void WindowTQR::FixTopLeftTQR(WindowDimensionsTQR& wanted) {
  const QList<WindowPlacement::DisplayArea> displays = WindowPlacement::Displays();
  const qint64 menuBar = GlobalMethods::GetMenuBarHeight();
  WindowPlacement::FixTopLeft(wanted, displays, menuBar, GetWindowFrameHeight(), Width());
}

void WindowTQR::FixWidthHeightTQR(WindowDimensionsTQR& wanted) {
  const QList<WindowPlacement::DisplayArea> displays = WindowPlacement::Displays();
  const qint64 menuBar = GlobalMethods::GetMenuBarHeight();
  WindowPlacement::FixWidthHeight(wanted, displays, menuBar, GetWindowFrameHeight(), minimumWidth(),
                                  maximumWidth(), minimumHeight(), maximumHeight());
}

void WindowTQR::PositionWindowStrTQR(const QString& top, const QString& left, const QString& width,
                                     const QString& height) {
  WindowDimensionsTQR wanted = WindowPlacement::Unchanged();
  const auto field = [](const QString& text, qint64& into) {
    if (text.isEmpty()) return;
    // A text that is no number reads as 0, as the framework's conversion.
    const double value = text.trimmed().toDouble();
    into = std::isfinite(value) ? static_cast<qint64>(std::trunc(value)) : 0;
  };
  field(top, wanted.Top);
  field(left, wanted.Left);
  field(width, wanted.Width);
  field(height, wanted.Height);
  FixTopLeftTQR(wanted);
  FixWidthHeightTQR(wanted);
  // A state saved on a larger display stays inside the one it opens on.
  const QList<WindowPlacement::DisplayArea> displays = WindowPlacement::Displays();
  QMargins frame = FrameMarginsTQR();
  frame.setTop(int(GetWindowFrameHeight()));
  const QRect asked(int(wanted.Left != -1 ? wanted.Left : Left()),
                    int(wanted.Top != -1 ? wanted.Top : Top()),
                    int(wanted.Width != -1 ? wanted.Width : Width()),
                    int(wanted.Height != -1 ? wanted.Height : Height()));
  const qint64 index = WindowPlacement::OpeningDisplay(displays, asked.marginsAdded(frame));
  if (index >= 0) {
    const QRect kept = WindowPlacement::KeepInside(asked, frame, DesignedMinimum(),
                                                   WindowPlacement::AvailableArea(displays[index]));
    if (kept != asked) {
      FitLimitsTo(kept.size(), DesignedMinimum());
      wanted.Left = kept.x();
      wanted.Top = kept.y();
      wanted.Width = kept.width();
      wanted.Height = kept.height();
    }
  }
  SetupWindowBasics();
  if (!mResizeWait) throw NilObjectException(QStringLiteral("The window has no resize wait."));
  mResizeWait->BeginWaitForSize(*this, wanted);
}

void WindowTQR::SetWindowCenterTQR() {
  const QList<WindowPlacement::DisplayArea> displays = WindowPlacement::Displays();
  if (displays.isEmpty()) throw NilObjectException(QStringLiteral("There is no display."));
  const qint64 frame = GetWindowFrameHeight();
  const qint64 menuBar = GlobalMethods::GetMenuBarHeight();
  const WindowPlacement::Position position =
      WindowPlacement::CenterOnFirst(displays.first(), menuBar, frame, Width(), Height());
  SetTop(position.top);
  SetLeft(position.left);
}

QMargins WindowTQR::AnnouncedFrameTQR() const {
  if (!mFrameAsked) {
    mFrameAsked = true;
    QPointer<WindowTQR> self(const_cast<WindowTQR*>(this));
    Platform::windowFrames().AskFrame(quintptr(winId()), [self](const QMargins& frame) {
      if (!self) return;
      self->mAnnouncedFrame = frame;
      Guarded("FrameAnnounced", [&] { self->FrameAnnounced(); });
    });
  }
  return mAnnouncedFrame;
}

void WindowTQR::FrameAnnounced() {
  if (isWindow() && isVisible() && mHasBeenPlaced) KeepOnScreen();
}

QMargins WindowTQR::FrameMarginsTQR() const {
  const QMargins own = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (!own.isNull()) return own;
  // A window never shown keeps without a native window until it shows.
  return internalWinId() ? AnnouncedFrameTQR() : mAnnouncedFrame;
}

void WindowTQR::KeepOnScreen() {
  if (!isWindow() || isMaximized() || isFullScreen() || mPlacing) return;
  const QList<WindowPlacement::DisplayArea> displays = WindowPlacement::Displays();
  const QMargins frame = FrameMarginsTQR();
  mPlacedWithFrame = frame;
  const QRect content = geometry();
  const QRect outer = content.marginsAdded(frame);
  const qint64 index = WindowPlacement::OpeningDisplay(displays, outer);
  if (index < 0) return;
  // The displays choose where it goes; the screen it is shown on bounds it.
  const QRect free = WindowPlacement::KeptArea(displays[index], WindowPlacement::Screens(), outer);
  const QSize room =
      free.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  BoundScrollingPages(room);
  const QSize least = LeastFor(room);
  QRect kept = WindowPlacement::KeepInside(content, frame, least, free);
  // The window manager places a window nobody placed, inside its work area,
  // as it first maps it; once it did, the window's place is known.
  const bool mapped = mHasBeenPlaced && windowHandle() &&
                      (windowHandle()->isExposed() || !windowHandle()->frameMargins().isNull());
  if (!testAttribute(Qt::WA_Moved) && !mapped) kept.moveTopLeft(content.topLeft());
  if (testAttribute(Qt::WA_Moved) && !(windowHandle() && windowHandle()->isExposed()))
    mPlacedUntilExposed = kept;
  mPlacing = true;
  // Worked out again at every placement: a free area that grew back gives
  // the minimum back, also to a window that stays as it is.
  FitLimitsTo(kept.size(), least);
  // The content's rectangle: a window's move would place its frame.
  if (kept != content) PlaceWhole(kept);
  mPlacing = false;
}

void WindowTQR::BoundScrollingPages(const QSize& room) {
  // A window whose layout gives it its content's size would grow past the
  // area with a page: the page is held to the room the rest leaves it, and
  // scrolls.
  if (!layout() || layout()->sizeConstraint() != QLayout::SetFixedSize) return;
  for (ScrollingPage* page : OwnScrollingPages()) {
    const QSize rest = layout()->totalSizeHint() - page->sizeHint().boundedTo(page->maximumSize());
    page->setMaximumSize((room - rest).expandedTo(QSize(0, 0)));
  }
}

QList<ScrollingPage*> WindowTQR::OwnScrollingPages() const {
  QList<ScrollingPage*> own;
  for (ScrollingPage* page : findChildren<ScrollingPage*>())
    if (page->window() == this && page->Page()) own << page;
  return own;
}

QSize WindowTQR::DesignedMinimum() const {
  const QSize now = minimumSize();
  if (!mPlacedMinimum) return now;
  // What changed the minimum since the placement set it, on either axis, was
  // the window's own design (a pane, a toolbar, a longer text).
  return {now.width() != mPlacedMinimum->width() ? now.width() : mDesignedMinimum.width(),
          now.height() != mPlacedMinimum->height() ? now.height() : mDesignedMinimum.height()};
}

QSize WindowTQR::LeastFor(const QSize& room) const {
  // A layout that fixes the window's size gives its limits itself.
  if (layout() && layout()->sizeConstraint() == QLayout::SetFixedSize) return minimumSize();
  QSize least = DesignedMinimum();
  for (const ScrollingPage* page : OwnScrollingPages()) {
    const QSize around = size() - page->size();
    const QSize whole = page->Page()->minimumSize() + around;
    // Held lower than it needs, the page scrolls up and down: the window
    // widens by that scroll bar where the room allows, or the page would
    // scroll sideways by the bar's width as well.
    if (room.height() < whole.height() && page->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
      least.setWidth(
          std::max(least.width(), whole.width() + page->verticalScrollBar()->sizeHint().width()));
  }
  return least;
}

void WindowTQR::HoldScrollingPages() {
  if (!layout() || layout()->sizeConstraint() == QLayout::SetFixedSize) return;
  const QList<ScrollingPage*> pages = OwnScrollingPages();
  if (pages.isEmpty()) return;
  layout()->activate();
  QSize least = minimumSize();
  for (const ScrollingPage* page : pages) {
    // What the window shows around the page: its menu bar, its toolbar.
    const QSize around = size() - page->size();
    if (around.width() < 0 || around.height() < 0) continue;
    least = least.expandedTo(page->Page()->minimumSize() + around);
  }
  if (least == minimumSize()) return;
  if (minimumSize() == maximumSize())
    setFixedSize(least);
  else
    setMinimumSize(least);
}

void WindowTQR::FitLimitsTo(const QSize& size, const QSize& least) {
  mDesignedMinimum = DesignedMinimum();
  const QSize minimum = minimumSize();
  const QSize wanted = least.boundedTo(size);
  // A window of a fixed size keeps one.
  if (minimum == maximumSize()) {
    if (wanted != minimum) setFixedSize(wanted);
  } else {
    if (wanted != minimum) setMinimumSize(wanted);
    if (maximumSize().expandedTo(wanted) != maximumSize())
      setMaximumSize(maximumSize().expandedTo(wanted));
  }
  // Controls keep their own minimums: a window that must be smaller than
  // its page shows the rest of it by scrolling (ScrollingPage).
  mPlacedMinimum = minimumSize();
}

void WindowTQR::PlaceWhole(const QRect& content) {
  setGeometry(content);
  // A move alone asks the window system for its place at the size it last
  // reported, which lags behind a resize still on its way: a late answer
  // would take the window back to a size it was placed away from.
  QWindow* native = windowHandle();
  if (native && isVisible() && native->geometry() != content) native->setGeometry(content);
}

qint64 WindowTQR::ScreenIndexTQR() {
  return WindowPlacement::ScreenIndex(WindowPlacement::Displays(), Left(), Top(), Width(),
                                      Height());
}

void WindowTQR::HandleOpening() {
  // Panes on pages not in front open with the window, inner ones first.
  const QList<ContainerTQR*> panes = findChildren<ContainerTQR*>();
  for (auto pane = panes.crbegin(); pane != panes.crend(); ++pane)
    if ((*pane)->window() == this) Guarded("Opening", [pane] { (*pane)->Event_Opening(); });
  // The controls as they stand when the window first shows.
  Windowing::OpeningControlSweep(Windowing::ControlsOf(this));
  Windowing::FocusPagesAsShown(this);
  CoreBasicUI::WindowMenuCreate();
  Opening();
}

void WindowTQR::HandleActivation(bool active) {
  if (ClosedForSureTQR || Handle() == 0) return;
  if (active) WindowList::BringToFront(this);
  CoreBasicUI::WindowMenuCreate();
  IsActive = active;
  ActivateDeactivate();
  if (active)
    Activated();
  else
    Deactivated();
}

void WindowTQR::HandleClosing() {
  ClosedForSureTQR = true;
  Closing();
  // Each still-hidden floater once, in the application's window order.
  QList<WindowTQR*> toClose;
  for (QWidget* widget : Windowing::ApplicationWindows()) {
    auto* window = qobject_cast<WindowTQR*>(widget);
    if (!window || window->isVisible() || window == this) continue;
    for (const Floater& floater : mHiddenFloaters) {
      if (floater.window == window && floater.handle == window->Handle()) {
        toClose << window;
        break;
      }
    }
  }
  QList<QPointer<WindowTQR>> guarded(toClose.begin(), toClose.end());
  for (const QPointer<WindowTQR>& window : guarded)
    if (window) window->close();
  // The controls close with the window.
  for (CrossToolbarTQR* toolbar : findChildren<CrossToolbarTQR*>()) toolbar->HandleClosing();
  CoreBasicUI::WindowMenuCreate();
}

void WindowTQR::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!mHasOpened) {
    mHasOpened = true;
    Guarded("Opening", [this] { HandleOpening(); });
    // Texts its Opening filled in fit too, before the window is mapped.
    if (FitsTextWhenShown) Guarded("Fitting", [this] { Windowing::FitToText(this); });
    Guarded("Fitting", [this] { HoldScrollingPages(); });
    // Centred as it is sized now: a window centred earlier and grown since
    // would sit off centre.
    if (CentredWhenShown && isWindow())
      Guarded("Placing", [this] { Windowing::PlaceCentred(this); });
  }
  // After the opening, which may still size the window.
  if (isWindow()) {
    Guarded("Placing", [this] { KeepOnScreen(); });
    mHasBeenPlaced = true;
  }
}

void WindowTQR::setVisible(bool visible) {
  // The first show fits the controls to their text, checks their heights
  // and fits again: each text is measured once.
  std::optional<ExtensionRectControl::MeasuresKept> measures;
  if (visible && !mHasOpened && !isVisible()) measures.emplace();
  // Before any show event: the panes check their controls as they open.
  if (visible && !mHasOpened && !isVisible() && FitsTextWhenShown)
    Guarded("Fitting", [this] {
      // The sizes the layouts give, measured before the show.
      if (layout()) layout()->activate();
      Windowing::FitToText(this);
    });
  // Its frame is asked for before it is placed as it shows; a late answer
  // places it again.
  if (visible && isWindow() && !isVisible()) Guarded("Framing", [this] { AnnouncedFrameTQR(); });
  if (!visible) mPlacedUntilExposed.reset();
  QWidget::setVisible(visible);
}

void WindowTQR::closeEvent(QCloseEvent* event) {
  bool refused = false;
  Guarded("CancelClosing", [&] {
    const App* app = App::Running();
    refused = CancelClosingTQR(app && app->IsTerminating());
  });
  if (refused) {
    event->ignore();
    return;
  }
  event->accept();
  Guarded("Closing", [this] { HandleClosing(); });
}

void WindowTQR::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    const bool active = isActiveWindow();
    Guarded(active ? "Activated" : "Deactivated", [&] { HandleActivation(active); });
  } else if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMaximized = change->oldState().testFlag(Qt::WindowMaximized);
    if (isMaximized() && !wasMaximized) {
      IsMaximizedTQR = true;
      Guarded("Maximize", [this] { Maximize(); });
    } else if (!isMaximized() && !isMinimized() &&
               (wasMaximized || change->oldState().testFlag(Qt::WindowMinimized))) {
      mIsRestoring = true;
      IsMaximizedTQR = false;
      Guarded("Restored", [this] { Restored(); });
    }
  }
}

void WindowTQR::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  mIsRestoring = false;
  // Framed at last, otherwise than it was placed for; or placed by the
  // window manager as it mapped a window nobody placed, which may run a tall
  // window past the screen's bottom: its moves come before the window is
  // first exposed, after a passing one into its frame. Later moves are the
  // user's own.
  const bool framed = isWindow() && isVisible() && mHasBeenPlaced && windowHandle() &&
                      !windowHandle()->frameMargins().isNull();
  // Until a window the program placed is exposed, the program's own moves
  // place it and the window system's are passing: it goes back.
  std::optional<QRect>& placed = mPlacedUntilExposed;
  if (placed && isVisible() && windowHandle() && !windowHandle()->isExposed()) {
    if (!event->spontaneous()) {
      *placed = geometry();
    } else if (geometry().topLeft() != placed->topLeft() && pos() != placed->topLeft() &&
               !mPlacing) {
      // A frame put where the content was placed is the window manager's
      // own answer, not a passing place: the clamp below keeps it inside.
      mPlacing = true;
      PlaceWhole(QRect(placed->topLeft(), size()));
      mPlacing = false;
    }
  }
  if (framed && (!windowHandle()->isExposed() || !mManagerPlaceSeen ||
                 windowHandle()->frameMargins() != mPlacedWithFrame)) {
    mManagerPlaceSeen = true;
    Guarded("Placing", [this] { KeepOnScreen(); });
  }
  Guarded("Moved", [this] { Moved(); });
}

void WindowTQR::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Grown by its text, a pane or a font: back inside the screen's free area.
  if (isWindow() && isVisible() && mHasBeenPlaced) Guarded("Placing", [this] { KeepOnScreen(); });
  // Qt reports a resize once it has happened: one step of it, then its end.
  Guarded("Resizing", [this] {
    Resizing();
    SetupWindowBasics();
  });
  Guarded("Resized", [this] {
    Resized();
    SetupWindowBasics();
  });
}

void WindowTQR::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Guarded("Paint", [&] { Paint(painter); });
}

void WindowTQR::ActivateDeactivate() {
  if (ClosedForSureTQR || Handle() == 0) return;
  try {
    RefreshControl(this);
  } catch (const std::exception& error) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("ActivateDeactivate_Safe exception: ") +
                             QString::fromUtf8(error.what()));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("ActivateDeactivate_Safe exception: "));
  }
}

void WindowTQR::RefreshControl(QObject* target) {
  auto* widget = qobject_cast<QWidget*>(target);
  if (!widget) return;
  if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
    // Every cell, as the selection colour follows the window's state.
    list->viewport()->update();
    return;
  }
  const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (widget == this || !children.isEmpty()) {
    for (QWidget* child : children)
      if (!child->isWindow()) RefreshControl(child);
    widget->update();
    return;
  }
  // Self-painted controls draw their active look themselves.
  if (widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->autoFillBackground() ||
      widget->property("selfPainted").toBool())
    widget->update();
}

FolderItem WindowTQR::GetWindowFileTQR() const {
  const QString path = windowFilePath();
  return path.isEmpty() ? FolderItem() : FolderItem(path);
}

void WindowTQR::SetWindowFileTQR(const FolderItem& file) {
  setWindowFilePath(file.NativePath());
  mAssociatedFile = file;
}

bool WindowTQR::HeightCheckPassesTQR(const QWidget* control, int height, int* expected) {
  if (expected) *expected = height;
  if (!control) return true;
  auto* label = qobject_cast<const QLabel*>(control);
  // A label showing a picture is an image viewer.
  if (label && !label->pixmap().isNull()) return true;
  // A bevel button: a tool button outside any toolbar.
  auto* bevel = qobject_cast<const QToolButton*>(control);
  if (bevel && qobject_cast<QToolBar*>(bevel->parentWidget())) bevel = nullptr;
  int wanted = height;
  if (bevel && SystemFonts::IsSmallSystem(bevel->font()) && !bevel->text().isEmpty()) {
    wanted = 20;
  } else if (label) {
    // The system fonts at their default size lay out in whole lines; such a
    // label passes without its text being measured. Bold is the same font.
    if (SystemFonts::IsSystem(label->font()) && height % 17 == 0) return true;
    if (SystemFonts::IsSmallSystem(label->font()) && height % 14 == 0) return true;
    wanted = ExtensionRectControl::GetBestHeightTQR(label);
  }
  if (expected) *expected = wanted;
  return height == wanted;
}

void WindowTQR::DebugCheckControlHeightsMacTQR(QWidget* control) {
  if (!control) return;
  const int height = control->height();
  int expected = height;
  if (HeightCheckPassesTQR(control, height, &expected)) return;
  QString suffix;
  if (auto* label = qobject_cast<QLabel*>(control))
    suffix = QStringLiteral("; Contents: ") + label->text();
  CoreBasicUI::DebugLogTQR(QStringLiteral("Invalid Control Height (is: %1; should be: %2) on ")
                               .arg(height)
                               .arg(expected) +
                           ExtensionRectControl::PathToControlTQR(control) + suffix);
}

namespace {
// Checks the item; the others of its group lose their mark.
void CheckOnly(DesktopMenuItemTQR* checked, std::initializer_list<DesktopMenuItemTQR*> group) {
  for (DesktopMenuItemTQR* item : group) {
    if (!item) continue;
    item->setCheckable(true);
    item->setChecked(item == checked);
  }
}
}  // namespace

void WindowTQR::Event_MenuBarSelected() {
  if (ClosedForSureTQR || Handle() == 0) return;
  if (HasButton(this, Qt::WindowMinimizeButtonHint)) EnableIfPresent(&WindowMinimize);
  if (HasButton(this, Qt::WindowMaximizeButtonHint)) EnableIfPresent(&WindowZoom);
  if (HasButton(this, Qt::WindowCloseButtonHint)) EnableIfPresent(&FileClose);
  if (CrossToolbarTQR* toolbar = GetToolbarTQR()) {
    if (DesktopMenuItemTQR* hideShow = ViewHideShowToolbar()) {
      hideShow->SetText(toolbar->Visible() ? QStringLiteral("Hide Toolbar")
                                           : QStringLiteral("Show Toolbar"));
      hideShow->Enable();
    }
    if (toolbar->IsCustomizable()) EnableIfPresent(&ViewCustomizeToolbar);
    for (auto* accessor : {&ViewToolbarView, &ToolbarViewIcons, &ToolbarViewText,
                           &ToolbarViewIconsText, &ToolbarViewSmall})
      EnableIfPresent(accessor);
    const qint64 mode = toolbar->ViewMode();
    DesktopMenuItemTQR* icons = ToolbarViewIcons();
    DesktopMenuItemTQR* text = ToolbarViewText();
    DesktopMenuItemTQR* iconsText = ToolbarViewIconsText();
    CheckOnly(mode == ToolbarDisplayMode::kIconOnly    ? icons
              : mode == ToolbarDisplayMode::kLabelOnly ? text
                                                       : iconsText,
              {icons, text, iconsText});
    DesktopMenuItemTQR* small = ToolbarViewSmall();
    CheckOnly(toolbar->ViewSize() == ToolbarSizeMode::kSmall ? small : nullptr, {small});
  }
  MenuBarSelected();
}

bool WindowTQR::HandleMenuItem(const QString& itemName) {
  struct Command {
    const char* name;
    bool (WindowTQR::*handler)();
  };
  static const Command kCommands[] = {
      {"WindowMinimize", &WindowTQR::_WindowMinimize_Action},
      {"WindowZoom", &WindowTQR::_WindowZoom_Action},
      {"FileClose", &WindowTQR::_FileClose_Action},
      {"ViewHideShowToolbar", &WindowTQR::_ViewHideShowToolbar_Action},
      {"ViewCustomizeToolbar", &WindowTQR::_ViewCustomizeToolbar_Action},
      {"ToolbarViewIcons", &WindowTQR::_ToolbarViewIcons_Action},
      {"ToolbarViewText", &WindowTQR::_ToolbarViewText_Action},
      {"ToolbarViewIconsText", &WindowTQR::_ToolbarViewIconsText_Action},
      {"ToolbarViewSmall", &WindowTQR::_ToolbarViewSmall_Action},
  };
  for (const Command& command : kCommands)
    if (TextEquals(itemName, QLatin1String(command.name))) return (this->*command.handler)();
  return false;
}

bool WindowTQR::_WindowMinimize_Action() {
  MinimizeTQR();
  return true;
}

bool WindowTQR::_WindowZoom_Action() {
  if (IsMaximizedTQR)
    showNormal();
  else
    MaximizeTQR();
  return true;
}

bool WindowTQR::_FileClose_Action() {
  if (Handle() != 0) close();
  return true;
}

// Without a toolbar the toolbar commands change nothing and are handled.
bool WindowTQR::_ViewHideShowToolbar_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR()) toolbar->SetVisible(!toolbar->Visible());
  return true;
}

bool WindowTQR::_ViewCustomizeToolbar_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR()) toolbar->ShowCustomizationSheet();
  return true;
}

bool WindowTQR::_ToolbarViewIcons_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR())
    toolbar->SetViewMode(ToolbarDisplayMode::kIconOnly);
  return true;
}

bool WindowTQR::_ToolbarViewText_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR())
    toolbar->SetViewMode(ToolbarDisplayMode::kLabelOnly);
  return true;
}

bool WindowTQR::_ToolbarViewIconsText_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR())
    toolbar->SetViewMode(ToolbarDisplayMode::kIconAndLabel);
  return true;
}

bool WindowTQR::_ToolbarViewSmall_Action() {
  if (CrossToolbarTQR* toolbar = GetToolbarTQR())
    toolbar->SetViewSize(toolbar->ViewSize() == ToolbarSizeMode::kSmall ? ToolbarSizeMode::kRegular
                                                                        : ToolbarSizeMode::kSmall);
  return true;
}

namespace Windowing {
void KeepWindowsOnScreen() {
  WindowList::ForEachOpenWindow([](WindowBase& open) {
    if (auto* window = dynamic_cast<WindowTQR*>(&open); window && window->isVisible())
      Guarded("Placing", [window] { window->KeepOnScreen(); });
  });
}

void PlaceCentred(QWidget* window) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!window || !screen) return;
  window->adjustSize();
  const QRect area = screen->availableGeometry();
  window->setGeometry(area.left() + (area.width() - window->width()) / 2,
                      area.top() + (area.height() - window->height()) / 2, window->width(),
                      window->height());
}

void Guarded(const char* where, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    CoreBasicUI::DebugLogTQR(QString::fromLatin1(where) + QStringLiteral(": ") +
                             QString::fromUtf8(error.what()));
  } catch (...) {
    CoreBasicUI::DebugLogTQR(QString::fromLatin1(where) + QStringLiteral(": unknown exception"));
  }
}

namespace {
void CollectControls(const QWidget* parent, QList<QWidget*>& into) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    into << child;
    // A pane keeps its own controls.
    if (!qobject_cast<ContainerTQR*>(child)) CollectControls(child, into);
  }
}
}  // namespace

QList<QWidget*> ControlsOf(const QWidget* owner) {
  QList<QWidget*> controls;
  if (owner) CollectControls(owner, controls);
  return controls;
}

void OpeningControlSweep(const QList<QWidget*>& controls) {
  for (QWidget* control : controls) {
    WindowTQR::AdjustControlHeightForWin32TQR(control);
    WindowTQR::DebugCheckControlHeightsMacTQR(control);
  }
}

void ResetUndoOf(const QList<QWidget*>& controls) {
  // No recursion: a pane met here is passed over.
  for (QWidget* control : controls) {
    auto* undoable = dynamic_cast<UndoResettable*>(control);
    if (!undoable) continue;
    undoable->ResetHistory();
    undoable->ForceCheckTextChanged();
  }
}

QList<QWidget*> ApplicationWindows() {
  QList<QWidget*> all;
  for (const QPointer<QObject>& listed : WindowList::FrontToBack()) {
    auto* window = qobject_cast<WindowTQR*>(listed.data());
    if (window && !window->ClosedForSureTQR) all << window;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isWindow() || qobject_cast<WindowTQR*>(widget)) continue;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    if (widget->isVisible()) all << widget;
  }
  return all;
}

void CloseWindowsForQuit() {
  // The windows as they were when the quit began; closing one may close others.
  QList<QPointer<QWidget>> snapshot;
  for (QWidget* window : ApplicationWindows()) snapshot << QPointer<QWidget>(window);
  for (const QPointer<QWidget>& window : snapshot) {
    if (!window) continue;
    auto* ours = qobject_cast<WindowTQR*>(window.data());
    window->close();
    if (ours && window && !ours->ClosedForSureTQR) {
      ours->setWindowModified(false);
      ours->close();
    }
  }
}
}  // namespace Windowing
