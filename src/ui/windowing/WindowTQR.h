#pragma once
// The maker's base class of every window. It takes over the framework
// window's events, does the work common to all windows in them (Window menu,
// control refresh and checks, floating windows hidden over a parent, the two
// timers) and then raises its own event of the same name for the window class.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/MenuHandlerLevel.h"
#include "io/FolderItem.h"
#include "ui/windowing/WindowBase.h"
#include "ui/windowing/WindowList.h"
#include "ui/windowing/WindowTimers.h"

class QPainter;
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
                  public TimerWindowWaitNotFullScreenInterface {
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

  // 1 utility window, 2 alert panel, 3 document window; others change nothing.
  int AnimationStyle() const { return mAnimationStyle; }
  void SetAnimationStyle(int style);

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
  // The toolbar facade among the window's controls; none yet.
  CrossToolbarTQR* GetToolbarTQR() const { return nullptr; }
  void MinimizeTQR() { showMinimized(); }
  void MaximizeTQR() { showMaximized(); }
  bool IsMinimizedTQR() const { return isMinimized(); }

  // Redraws self-painted controls and lists on (de)activation.
  void ActivateDeactivate();
  virtual void RefreshControl(QObject* target);
  // Does nothing here: the height belongs to the platform's style.
  static void AdjustControlHeightForWin32TQR(QWidget*) {}
  static void DebugCheckControlHeightsMacTQR(QWidget* control);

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

  int mType = WindowType::kDocument;
  int mAnimationStyle = 0;
  quint64 mSerial = 0;
  bool mHasMenuBar = false;
  bool mHasOpened = false;
  bool mIsRestoring = false;
  bool mHasInitialized = false;
  QList<quintptr> mHiddenHandles;
  FolderItem mAssociatedFile;
  QList<Floater> mHiddenFloaters;
  std::unique_ptr<TimerWindowResizeWait> mResizeWait;
  std::unique_ptr<TimerWindowWaitNotFullScreen> mWaitNotFullScreen;
};

namespace Windowing {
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
