#pragma once
// The maker's base class of every window: its close bookkeeping and the way it
// is shown. The toolbar, window state and menu upkeep join it later.

#include <QList>
#include <QString>
#include <QWidget>

class WindowTQR : public QWidget {
  Q_OBJECT

 public:
  explicit WindowTQR(QWidget* parent = nullptr);

  // Shows the window without a parent; unless noActivate, first brings the
  // application to the front when it is not already. The text is not used.
  void Show(const QString& text = {}, bool noActivate = false);

  // 1 utility window, 2 alert panel, 3 document window; others change nothing.
  int AnimationStyle() const { return mAnimationStyle; }
  void SetAnimationStyle(int style);

  bool IncludeInWindowMenu = true;
  // Set first thing when the window really closes.
  bool ClosedForSureTQR = false;

  // Order in which windows were made, for a stable window order.
  quint64 CreationSerial() const { return mSerial; }

 protected:
  // True refuses the close.
  virtual bool CancelClosing(bool appQuitting);
  // The window's own closing step, after the base's.
  virtual void Closing() {}
  void closeEvent(QCloseEvent* event) override;

 private:
  int mAnimationStyle = 0;
  quint64 mSerial = 0;
};

namespace Windowing {
// The application's open windows in the framework's order: windows of the
// base class from the oldest, then other visible windows. Menus, tool tips
// and closed windows are left out.
QList<QWidget*> ApplicationWindows();
}  // namespace Windowing
