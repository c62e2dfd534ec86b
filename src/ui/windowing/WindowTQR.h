#pragma once
// The maker's base class of every window. It takes over the framework
// window's events, does the work common to all windows in them (Window menu,
// control refresh and checks, floating windows hidden over a parent, the two
// timers) and then raises its own event of the same name for the window class.

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/MenuHandlerLevel.h"
#include "io/FolderItem.h"
#include "ui/windowing/NSToolbarTQR.h"
#include "ui/windowing/WindowBase.h"
#include "ui/windowing/WindowList.h"
#include "ui/windowing/WindowPlacement.h"
#include "ui/windowing/WindowTimers.h"

class QPainter;
class QToolBar;
class ScrollingPage;
class CrossToolbarTQR;

// Window types in the framework's numbering.
namespace WindowType {
inline constexpr int kDocument = 0;
inline constexpr int kFloating = 3;
inline constexpr int kGlobalFloating = 7;
}  // namespace WindowType

class WindowTQR : public QWidget,
                  public MenuHandlerLevel,
                  public WindowBase,
                  public TimerWindowResizeWaitInterface,
                  public TimerWindowWaitNotFullScreenInterface,
                  public WindowTQR_NSWindowDelegate_Interface {
  Q_OBJECT

 public:
  explicit WindowTQR(QWidget* parent = nullptr, int type = WindowType::kDocument);
  ~WindowTQR() override;

  bool IsMaximizedTQR = false;
  bool IncludeInWindowMenu = true;
  // Set first thing when the window really closes, never cleared.
  bool ClosedForSureTQR = false;
  bool IsActive = false;
  bool HasHiddenFloaters = false;
  bool HideFloatersWhenShow = true;
  // A menu bar belongs to a window its commands act on; dialogs and boxes
  // show none and only take the menus' keyboard commands. Read at the first
  // show.
  bool ShowsMenuBar = false;
  // Whether that menu bar adds to the window's size and minimum, so that
  // what the window shows under it keeps its own.
  bool MenuBarAddsToSize = false;
  bool IsOpenWindow() const override { return !ClosedForSureTQR; }

  // 0 document, 3 floating (a tool window), 7 global floating (also on top).
  int Type() const { return mType; }
  // 0 while the window has no native window.
  quintptr Handle() const;
  static bool IsFloatingType(int type) {
    return type == WindowType::kFloating || type == WindowType::kGlobalFloating;
  }

  // Shows the window on its own; unless noActivate, first brings the
  // application to the front when it is not a regular frontmost one. The
  // text is not used.
  void Show(const QString& text, bool noActivate);
  // Modal on its own, always activating when needed; returns once dismissed.
  void ShowModal();
  // Over a parent (or none): hides the application's floating windows first
  // and never activates.
  void Show(QWidget* parent = nullptr);
  void ShowModal(QWidget* parent);

  // Assigning 1 (utility window), 2 (alert panel) or 3 (document window)
  // sets the animation behaviour 4, 5 or 3; any other value changes nothing.
  // Read back is the behaviour, 0 until one was set. Window managers choose
  // their own animations: it is kept, not applied.
  qint64 AnimationStyle() const { return mAnimationBehavior; }
  void SetAnimationStyle(qint64 style);

  // The frame style of the real window: its close, minimise and maximise
  // buttons are its window flags, and a window that cannot be resized keeps
  // a fixed size. Every read asks the window, every write changes it at once
  // (a shown window stays shown). The bits name the three style properties.
  static constexpr qint64 kClosable = 2;
  static constexpr qint64 kMiniaturizable = 4;
  static constexpr qint64 kResizable = 8;
  qint64 StyleMask() const;
  bool ResizeableTQR() const;
  void SetResizeableTQR(bool on);
  bool HasCloseBoxTQR() const;
  void SetHasCloseBoxTQR(bool on) { SetButton(Qt::WindowCloseButtonHint, on); }
  bool HasMinimizeBoxTQR() const;
  void SetHasMinimizeBoxTQR(bool on) { SetButton(Qt::WindowMinimizeButtonHint, on); }
  // The maximise button alone; resizing stays as it is.
  bool HasMaximizeBoxTQR() const;
  void SetHasMaximizeBoxTQR(bool on) { SetButton(Qt::WindowMaximizeButtonHint, on); }

  // The toolbar attached to the window: shown above the content, below the
  // menu bar. Null takes it off.
  NSToolbarRef NativeToolbar() const { return mNativeToolbar; }
  void SetNativeToolbar(NSToolbarRef toolbar);
  // Kept only: there is no toolbar button in a title bar here.
  bool ShowsToolbarButton = false;
  qint64 ToolbarStyle = 0;

  // Order in which windows were made, for a stable window order.
  quint64 CreationSerial() const { return mSerial; }

  void SetupWindowBasics();
  void TeardownWindow();
  void AppearanceChanged() { OnAppearanceChanged(); }
  void RefreshAppearance() override { AppearanceChanged(); }

  // Menu upkeep while the window is in front, then the window's own.
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;
  bool _WindowMinimize_Action();
  bool _WindowZoom_Action();
  bool _FileClose_Action();
  bool _ViewHideShowToolbar_Action();
  bool _ViewCustomizeToolbar_Action();
  bool _ToolbarViewIcons_Action();
  bool _ToolbarViewText_Action();
  bool _ToolbarViewIconsText_Action();
  bool _ToolbarViewSmall_Action();
  // The first toolbar facade among the window's controls, or null.
  CrossToolbarTQR* GetToolbarTQR() const;
  virtual void MinimizeTQR() { showMinimized(); }
  virtual void MaximizeTQR() { showMaximized(); }
  virtual bool IsMinimizedTQR() const { return isMinimized(); }

  // Each undoable text control among the window's own controls keeps only
  // its current state; embedded panes are passed over.
  virtual void ResetUndo();

  // Content-area geometry in global points, the frame above Top.
  qint64 Top() const { return geometry().y(); }
  qint64 Left() const { return geometry().x(); }
  qint64 Width() const { return width(); }
  qint64 Height() const { return height(); }
  virtual void SetTop(qint64 top);
  virtual void SetLeft(qint64 left);
  virtual void SetWidth(qint64 width);
  virtual void SetHeight(qint64 height);
  virtual void GetWindowRect(qint64& top, qint64& left, qint64& width, qint64& height);
  // The frame above the content: title bar (and decoration), in points.
  virtual qint64 GetWindowFrameHeight() const;
  virtual qint64 GetWindowMenuBarHeightTQR() const { return 0; }
  // Applies a stored position and size, corrected to stay reachable, and
  // waits until the window shows it. Empty texts leave their field.
  virtual void PositionWindowStrTQR(const QString& top, const QString& left, const QString& width,
                                    const QString& height);
  void FixTopLeftTQR(WindowDimensionsTQR& wanted);
  void FixWidthHeightTQR(WindowDimensionsTQR& wanted);
  virtual void SetWindowCenterTQR();
  // The display holding the window (see WindowPlacement::ScreenIndex).
  virtual qint64 ScreenIndexTQR();
  // Moves the window, and makes it smaller where it must (below its minimum
  // where the area is smaller still), so that it lies with its frame inside
  // the available area of the display it opens on. The one placement of a
  // shown window: at the show, after every change of its size and once the
  // window manager framed it otherwise than announced or announced it late.
  // At the first show a window the window manager places keeps its place.
  void KeepOnScreen();
  // Whether the first show grows the hand-placed controls to their text
  // (Windowing::FitToText); a window that lays out its text itself says no.
  bool FitsTextWhenShown = true;
  // Whether the first show centres the window on the main screen, as its
  // opening and fitting sized it, before the window manager could place it.
  bool CentredWhenShown = false;
  void setVisible(bool visible) override;
  // The frame around the content; before the window manager framed the
  // window, the frame it announced as the window was shown.
  QMargins FrameMarginsTQR() const;
  // The frame the window manager announces for this window, asked once,
  // at the latest as it shows (which makes the native window); null margins
  // until it answers, and when it does not.
  QMargins AnnouncedFrameTQR() const;

  // Full-screen-safe closing.
  bool FullScreenMacOS() const { return MacFullScreen(); }
  bool MacFullScreen() const { return mMacFullScreen; }
  void Interface_CloseAsFullScreenExited() override { close(); }
  bool Interface_IsFullScreen() override { return mMacFullScreen; }
  void Interface_FullScreenExited() override { mMacFullScreen = false; }
  void Interface_FullScreenEntered() override { mMacFullScreen = true; }
  // Leaving full screen; the platform's notice follows.
  virtual void ToggleFullScreen();
  // Attaches the full-screen notices; no window of the program does.
  void SetNSWindowDelegate(std::unique_ptr<WindowTQR_NSWindowDelegate> delegate);
  WindowTQR_NSWindowDelegate* NSWindowDelegate() const { return mDelegate.get(); }
  // The base's answer to a close request: the class first, then the guard.
  bool CancelClosingTQR(bool appQuitting);

  // The resize wait tells the window.
  void Interface_PositioningComplete() override { PositioningComplete(); }
  void Interface_GetWindowRect(qint64& top, qint64& left, qint64& width, qint64& height) override {
    GetWindowRect(top, left, width, height);
  }

  // Redraws self-painted controls and lists on (de)activation.
  void ActivateDeactivate();
  virtual void RefreshControl(QObject* target);
  // Does nothing here: the height belongs to the platform's style.
  static void AdjustControlHeightForWin32TQR(QWidget*) {}
  static void DebugCheckControlHeightsMacTQR(QWidget* control);
  // Whether that check passes the control at the given height; expected
  // gets the height it compares with.
  static bool HeightCheckPassesTQR(const QWidget* control, int height, int* expected = nullptr);

  // The file the window stands for, shown by the window manager's title.
  FolderItem GetWindowFileTQR() const;
  void SetWindowFileTQR(const FolderItem& file);
  const FolderItem& xAssociatedFileWin32() const { return mAssociatedFile; }
  // Named for another platform; nothing to do here.
  void Win32BringSelfForemostTQR() {}

  // The handles of the floating windows hidden over a parent, in order.
  const QList<quintptr>& HiddenWindowHandles() const { return mHiddenHandles; }
  bool HasInitialized() const { return mHasInitialized; }
  bool IsRestoring() const { return mIsRestoring; }
  TimerWindowResizeWait* ResizeWaitTimer() const { return mResizeWait.get(); }
  TimerWindowWaitNotFullScreen* WaitNotFullScreenTimer() const { return mWaitNotFullScreen.get(); }

 protected:
  // The events raised for the window class.
  virtual void Activated() {}
  virtual void Deactivated() {}
  virtual void Moved() {}
  virtual void Restored() {}
  virtual void Resized() {}
  virtual void Resizing() {}
  virtual void Maximize() {}
  virtual void Opening() {}
  virtual void Paint(QPainter&) {}
  // The window's own closing step, after the base's bookkeeping began.
  virtual void Closing() {}
  // True refuses the close.
  virtual bool CancelClosing(bool appQuitting);
  virtual void MenuBarSelected() {}
  virtual void OnAppearanceChanged() {}
  virtual void PositioningComplete() {}
  // The window manager announced the frame once the window was asked about
  // (it may be shown by then): a shown window is placed again.
  virtual void FrameAnnounced();

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // The framework's handlers; each runs inside the Qt boundary guard.
  void HandleOpening();
  void HandleActivation(bool active);
  void HandleClosing();

 private:
  struct Floater {
    QPointer<WindowTQR> window;
    quintptr handle = 0;
  };
  void HideFloaters();
  void ShowPlain(QWidget* parent);
  void SetButton(Qt::WindowType hint, bool on);
  void PlaceToolbar();
  // Moves and sizes the shown window's content in one request.
  void PlaceWhole(const QRect& content);
  // Holds the scrolling pages of a window that follows its content's size
  // to what the room for its content leaves them.
  void BoundScrollingPages(const QSize& room);
  // Makes the window's minimum large enough to show each of its scrolling
  // pages whole at the page's own minimum, with what it shows around the
  // page: only a smaller screen makes a page scroll. At the first show.
  void HoldScrollingPages();
  // The window's scrolling pages that have a page, its own, not those of a
  // window inside it.
  QList<ScrollingPage*> OwnScrollingPages() const;
  // The minimum the window's design gives it, the locks of its pages
  // included: its minimum but where the placement lowered it for a small
  // free area.
  QSize DesignedMinimum() const;
  // The least size the window is to have with that room for its content,
  // worked out from its designed minimum.
  QSize LeastFor(const QSize& room) const;
  // Sets the size limits for a window placed at size: at least `least`
  // where size allows, and large enough for it.
  void FitLimitsTo(const QSize& size, const QSize& least);

  int mType = WindowType::kDocument;
  qint64 mAnimationBehavior = 0;
  // The size limits a fixed size replaced, given back when it may resize again.
  QSize mFreeMinimum{0, 0};
  QSize mFreeMaximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  // The designed minimum as of the placement's last setting of the limits,
  // and the minimum it set then; none until it set one.
  QSize mDesignedMinimum;
  std::optional<QSize> mPlacedMinimum;
  bool mMacFullScreen = false;
  NSToolbarRef mNativeToolbar;
  std::unique_ptr<WindowTQR_NSWindowDelegate> mDelegate;
  quint64 mSerial = 0;
  bool mHasMenuBar = false;
  bool mHasOpened = false;
  // Shown and placed once: the window manager had its say on the place.
  bool mHasBeenPlaced = false;
  bool mManagerPlaceSeen = false;
  bool mPlacing = false;
  // Where the program placed the window it shows, until the window is
  // exposed: while the window manager frames it, Qt reports passing places
  // (the content's corner in a frame not yet moved to its place) that the
  // next resize would send back as the window's place.
  std::optional<QRect> mPlacedUntilExposed;
  QMargins mPlacedWithFrame;
  mutable bool mFrameAsked = false;
  mutable QMargins mAnnouncedFrame;
  bool mIsRestoring = false;
  bool mHasInitialized = false;
  QList<quintptr> mHiddenHandles;
  FolderItem mAssociatedFile;
  QList<Floater> mHiddenFloaters;
  std::unique_ptr<TimerWindowResizeWait> mResizeWait;
  std::unique_ptr<TimerWindowWaitNotFullScreen> mWaitNotFullScreen;
};

namespace Windowing {
// The controls of a window or pane, in creation order: every widget inside
// it except those of another window and those inside an embedded pane,
// which keeps its own (the pane itself is listed).
QList<QWidget*> ControlsOf(const QWidget* owner);
// The opening checks over such a list.
void OpeningControlSweep(const QList<QWidget*>& controls);
// The undo reset over such a list.
void ResetUndoOf(const QList<QWidget*>& controls);

// Fits every shown window into the free area of its screen again, as when
// a panel grew. A change of a screen's free area does so at once, and
// while the changes go on at most once every kRefitGapMs.
constexpr qint64 kRefitGapMs = 200;
void KeepWindowsOnScreen();

// Centres the window's content on the main screen's free area, at its size
// hint's size: a move would place the frame's corner there once the window
// is framed.
void PlaceCentred(QWidget* window);

// Qt must never see an exception leave an event handler: runs fn and logs
// what it throws, prefixed by where.
void Guarded(const char* where, const std::function<void()>& fn);

// The application's open windows front-most first: windows of the base class
// as they were last shown or activated, then other visible windows. Menus,
// tool tips and closed windows are left out.
QList<QWidget*> ApplicationWindows();
// At quit: asks each of them to close, in that order; one of ours that
// refuses (most likely over unsaved changes) loses them and is closed again.
void CloseWindowsForQuit();
// The first of them of that class, or null: single-instance windows are
// shown again rather than opened twice.
template <class Window>
Window* FirstOpenWindow() {
  return WindowList::FirstOpenWindow<Window>();
}
}  // namespace Windowing
