#pragma once
// The debug-log viewer: the in-memory log newest first, the lines the
// delivery timer hands over while it is open, export and clear from its
// toolbar, and type-to-select in its list. At most one is open.

#include <QString>
#include <functional>

#include "services/TimerUpdateDebugLog.h"
#include "ui/controls/ListBoxModel.h"
#include "ui/windowing/OmToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

class QToolBar;
class ListBoxView;
class CrossToolbarTQR;

// The list of log lines; its key-down event goes to the window.
class DebugLogList : public ListBoxModel {
 public:
  std::function<bool(const QString& key, Qt::KeyboardModifiers modifiers)> KeyDown;
  bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) override {
    return KeyDown && KeyDown(key, modifiers);
  }
};

class wndDebugLog : public WindowTQR, public DebugLogSink {
  Q_OBJECT

 public:
  // Rows kept once lines arrive; the fill on opening is not cut.
  static constexpr int kMaxRows = 1000;
  // A row shows at most this much of a line: laying out a megabyte of text
  // on every paint would freeze the window. The export writes whole lines.
  static constexpr int kShownChars = 2000;

  wndDebugLog();
  ~wndDebugLog() override;

  // Opens the viewer filled from the log, or brings the open one forward.
  static void DebugLogShow();

  DebugLogList& lstLog() { return mList; }
  ListBoxView* lstLogView() const { return mView; }
  // The toolbar facade, and the framework toolbar it closed when it built
  // the window's toolbar (null once gone).
  CrossToolbarTQR* xToolbar() const { return mToolbar; }
  OmToolbarTQR* xToolbarWin() const { return mToolbarWin; }
  // The toolbar shown above the list.
  QToolBar* ToolbarWidget() const;

  // Fills the empty list with the whole log, newest first.
  void ConfigureControls();
  void AddLog(const QString& line) override;
  // Lines the cap would push out at once are never added.
  void AddLogs(const QStringList& lines) override;
  // Runs the command of the toolbar item with that identifier.
  void xToolbar_Action(const QString& identifier);
  bool lstLog_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);
  bool HandleLogTypeSelectionKey(const QString& key, Qt::KeyboardModifiers modifiers);

  QString mLogTypeSelectionPrefix;
  // Sixtieths of a second on the scheduler's clock.
  double mLogTypeSelectionAt = 0;
  // The system beep of an unknown toolbar item.
  std::function<void()> Beep;

 protected:
  void Opening() override;
  void Closing() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildToolbar();
  void LayOutList();

  DebugLogList mList;
  ListBoxView* mView = nullptr;
  CrossToolbarTQR* mToolbar = nullptr;
  QPointer<OmToolbarTQR> mToolbarWin;
};
