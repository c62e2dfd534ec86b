#pragma once
// Offered at start-up after a crash or an unclean end: says so, previews the
// text that would be sent, and hands it with its report files to a new
// bug-report window (Report), closes (Ignore, also Escape) or opens the debug
// log. It sends and marks nothing itself. Built hidden, so the heading is
// never seen before ConfigureControls has named the product.

#include <QList>
#include <memory>

#include "io/FolderItem.h"
#include "ui/controls/TextAreaUndo.h"
#include "ui/windowing/WindowTQR.h"

class ApplicationIconCanvas;
class QLabel;
class QPushButton;

class wndCrashPrompt : public WindowTQR {
  Q_OBJECT

 public:
  wndCrashPrompt();

  // The report files whose text is offered, handed on to the form as is.
  std::shared_ptr<QList<FolderItem>> SourceCrashReports = std::make_shared<QList<FolderItem>>();
  // The complete text to report, never shortened.
  QString CrashReportContents;

  // Fills the prompt; once, after construction and before showing.
  void ConfigureControls();

  ApplicationIconCanvas* cvsAppIcon() const;
  QLabel* lblBigInfo() const;
  QLabel* lblSmallInfo() const;
  QPushButton* btnReport() const;
  QPushButton* btnIgnore() const;
  QPushButton* btnShowDebugLog() const;
  TextAreaUndo* txtCrashLog() const;

  void btnReport_Pressed();
  void btnIgnore_Pressed();
  void btnShowDebugLog_Pressed();
  void txtCrashLog_Opening();
};
