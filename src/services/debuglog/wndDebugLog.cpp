#include "services/debuglog/wndDebugLog.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "io/FolderItemExtension.h"
#include "services/ServiceWindowParts.h"
#include "ui/controls/ImageResources.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/OmToolbarTQR.h"
#include "ui/windowing/WindowPrefs.h"

namespace {

const QString kExport = QStringLiteral("btnExport");
const QString kClear = QStringLiteral("btnClear");

CrossToolbarItemRef Item(const QString& identifier, const QString& caption, const QString& picture,
                         qint64 style) {
  PictureTQRRef icon;
  if (!picture.isEmpty())
    icon = std::make_shared<PictureTQR>(ImageResources::Image(picture),
                                        ImageResources::Image(picture + QStringLiteral("2x")));
  return std::make_shared<CrossToolbarItemTQR>(identifier, caption, QVariant(), icon, nullptr,
                                               style, true, false);
}

double TicksNow() { return Scheduler::CurrentClock().NowMs() * 60.0 / 1000.0; }

}  // namespace

wndDebugLog::wndDebugLog() {
  ShowsMenuBar = true;
  setWindowTitle(QStringLiteral("Debug Log"));
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  resize(600, 400);
  Beep = [] { QApplication::beep(); };

  mList.SetColumnCountBase(1);
  mList.SetHasHeader(false);
  mList.SetDefaultRowHeight(24);
  mList.SetRowSelectionType(ListBoxModel::SelectionType::Multiple);
  mList.SetRequiresSelection(false);
  mList.SetHasHorizontalScrollbar(false);
  mList.KeyDown = [this](const QString& key, Qt::KeyboardModifiers modifiers) {
    return lstLog_KeyDown(key, modifiers);
  };
  mView = new ListBoxView(mList, this);
  mView->setFrameShape(QFrame::NoFrame);
  mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mView->setFocusPolicy(Qt::StrongFocus);

  // The toolbar goes in above the list.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(mView, 1);
  BuildToolbar();
  TimerUpdateDebugLog::SetOpenViewer(this);
}

wndDebugLog::~wndDebugLog() {
  if (TimerUpdateDebugLog::OpenViewer() == this) TimerUpdateDebugLog::SetOpenViewer(nullptr);
  // The view uses the list until it goes; the list, a member, goes before
  // the widget base deletes its children.
  delete mView;
}

void wndDebugLog::BuildToolbar() {
  const WindowPrefs state = CoreBasicUI::GetPrefsWindowValue(QStringLiteral("WindowDebugLog"));
  mToolbar = new CrossToolbarTQR(this);
  mToolbar->setObjectName(QStringLiteral("xToolbar"));
  mToolbarWin = new OmToolbarTQR(this);
  mToolbarWin->setObjectName(QStringLiteral("xToolbarWin"));
  connect(mToolbar, &CrossToolbarTQR::Action, this,
          [this](const CrossToolbarItemRef& item) { xToolbar_Action(item->Identifier); });
  // The flexible space keeps the two commands at the two edges.
  mToolbar->CreateToolbar(
      mToolbarWin, QStringLiteral("CF:WindowDebugLog"), false, false, state.ToolbarViewMode,
      state.ToolbarViewSize, true,
      {Item(kExport, QStringLiteral("Save As..."), QStringLiteral("picToolbarExportModern"),
            ToolbarItemStyle::kButton),
       Item(QString(), QString(), QString(), ToolbarItemStyle::kFlexibleSpace),
       Item(kClear, QStringLiteral("Clear Log"), QStringLiteral("picToolbarDeleteModern"),
            ToolbarItemStyle::kButton)});
  // Below the title, with no title-bar button for it.
  ShowsToolbarButton = false;
  ToolbarStyle = 3;
}

QToolBar* wndDebugLog::ToolbarWidget() const {
  return NativeToolbar() ? NativeToolbar()->Widget() : nullptr;
}

void wndDebugLog::Opening() { LayOutList(); }

void wndDebugLog::Closing() {
  // Closed is gone for the delivery, though the widget goes a moment later.
  if (TimerUpdateDebugLog::OpenViewer() == this) TimerUpdateDebugLog::SetOpenViewer(nullptr);
}

void wndDebugLog::resizeEvent(QResizeEvent* event) {
  WindowTQR::resizeEvent(event);
  LayOutList();
}

void wndDebugLog::LayOutList() {
  // One column as wide as the list.
  mList.SetColumnWidthActual(0, std::max(1, mView->viewport()->width()));
}

void wndDebugLog::DebugLogShow() {
  if (auto* open = Windowing::FirstOpenWindow<wndDebugLog>()) {
    open->Show(QString(), false);
    return;
  }
  auto* window = new wndDebugLog();
  ServiceWindowParts::CentreOnMainScreen(window);
  window->ConfigureControls();
  window->SetAnimationStyle(1);
  window->Show(QString(), false);
}

void wndDebugLog::ConfigureControls() {
  // The queue holds nothing the log does not already hold; taking both at
  // once keeps the first delivery from showing those lines twice.
  QStringList lines = DebugLog::TakeLogForViewer();
  for (QString& line : lines)
    if (line.size() > kShownChars) line.truncate(kShownChars);
  // In one batch: the list lays out once, not once a line.
  mList.AddRowsAtBase(mList.RowCount(), lines);
  mList.Refresh();
}

void wndDebugLog::AddLog(const QString& line) { AddLogs({line}); }

void wndDebugLog::AddLogs(const QStringList& lines) {
  if (lines.isEmpty()) return;
  if (lines.size() >= kMaxRows) mList.RemoveAllRowsBase();
  // The newest thousand, newest on top, added and cut as one change.
  QStringList newestFirst;
  newestFirst.reserve(std::min<qsizetype>(lines.size(), kMaxRows));
  for (qsizetype i = lines.size() - 1; i >= std::max<qsizetype>(0, lines.size() - kMaxRows); --i)
    newestFirst << lines[i].left(kShownChars);
  mList.AddRowsAtBase(0, newestFirst);
  // The fill on opening is not cut; the first line added cuts it.
  if (mList.RowCount() > kMaxRows) mList.RemoveRowsFromBase(kMaxRows);
  mList.Refresh();
}

void wndDebugLog::xToolbar_Action(const QString& identifier) {
  if (identifier == kExport) {
    const FolderItem file = FolderItemExtension::GetSaveFileTQR(
        QStringLiteral("Save Debug Log"), QString(),
        QStringLiteral("Debug Log for %1.txt").arg(QLatin1String(BuildInfo::kProductLabel)),
        FolderItem());
    if (file.IsNone()) return;
    // The whole log, not only the rows shown. The saver marks only UTF-16
    // and UTF-32 text, so the UTF-8 mark travels as the text's first
    // character.
    FolderItemExtension::SaveInfoToFileTQR(
        file, QChar(0xFEFF) + GlobalMethods::DebugLog().join(u'\n'), true, false);
  } else if (identifier == kClear) {
    GlobalMethods::ClearDebugLog();
    mList.RemoveAllRowsBase();
    mList.Refresh();
  } else {
    Beep();
  }
}

bool wndDebugLog::lstLog_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) {
  return HandleLogTypeSelectionKey(key, modifiers);
}

bool wndDebugLog::HandleLogTypeSelectionKey(const QString& key, Qt::KeyboardModifiers modifiers) {
  if (key.isEmpty()) return false;
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const char16_t first = key.at(0).unicode();
  if (first < 32 || first == 127) return false;

  const double now = TicksNow();
  const double elapsed = now - mLogTypeSelectionAt;
  // A held-down key repeats faster than anybody types the same letter twice.
  if (elapsed < 20 && !mLogTypeSelectionPrefix.isEmpty() &&
      mLogTypeSelectionPrefix.right(1).compare(key, Qt::CaseInsensitive) == 0)
    return false;
  if (elapsed < 60)
    mLogTypeSelectionPrefix += key;
  else
    mLogTypeSelectionPrefix = key;
  mLogTypeSelectionAt = now;

  const QString wanted = mLogTypeSelectionPrefix.toLower();
  for (int row = 0; row < mList.RowCount(); ++row) {
    if (mList.CellTextAt(row, 0).left(wanted.size()).toLower() == wanted) {
      mList.SetSelectedRowIndexBase(row);
      // As far as the list scrolls: the last page stays full.
      const int shown = std::max(1, mList.Height() / std::max(1, mList.DefaultRowHeight()));
      mList.SetScrollPosition(std::min(row, std::max(0, mList.RowCount() - shown)));
      return true;
    }
  }
  mList.SetSelectedRowIndexBase(-1);
  return false;
}
