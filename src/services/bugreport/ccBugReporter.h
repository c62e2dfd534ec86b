#pragma once
// The bug-report form: one pane that contacts support (style 0) or sends the
// crash reports of the previous run (style 1), with four pages on one page
// panel: the form, uploading, received and the crash-text preview.
//
// Send checks the e-mail address and the network, collects the optional
// system profile on a worker that a 25 ms timer watches, then posts the
// report to the maker's service. Only a "success" reply marks the reports as
// submitted. Closing the pane stops the timer and the worker, cuts off the
// request and detaches a contacts picker, so nothing reaches a closed form.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "io/FolderItem.h"
#include "services/bugreport/CNContactPickerTQR.h"
#include "ui/controls/TextAreaUndo.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/EdgeLocks.h"

class CanvasTQR;
class CheckboxTQR;
class HTTPSocketTQR;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RuntimeException;
class ThreadSystemReport;
namespace Scheduler {
class Timer;
}

class ccBugReporter : public ContainerTQR,
                      public CNContactPickerInterfaceTQR,
                      public PlacesItsControls {
 public:
  explicit ccBugReporter(QWidget* parent = nullptr);
  ~ccBugReporter() override;

  static constexpr qsizetype kPreviewLimit = 2000000;
  static constexpr int kPollMs = 25;

  QString TheCrashLog;
  qint64 ReporterStyle = 0;
  // Shared with the opener: the crash prompt hands over its own list.
  std::shared_ptr<QList<FolderItem>> SourceCrashReports = std::make_shared<QList<FolderItem>>();

  // Sets the pane and its window up for ReporterStyle; once, before showing.
  void ConfigureControls();
  // The window is closing: stops everything that could call back.
  void Event_Closing();

  // The contacts picker's listener.
  void ContactSelected(const ContactCard& contact) override;
  void ContactPickerClosed() override;

  // The preview of a crash text: at most kPreviewLimit characters, then a
  // line end and the note.
  static QString PreviewText(const QString& crashLog);
  // The ticket link of a reply that counts as success, or nullopt.
  static std::optional<QString> SuccessLink(int httpStatus, const QString& content);
  // What the failure box says of a reply that is not a success: the
  // server's words, markup removed; for a refusal, its status (with the
  // phrase of the reply's status line) first, and only the status for an
  // error page.
  static QString RefusalText(int httpStatus, const QString& phrase, const QString& content);
  // Whether a link from the network may be opened.
  static bool IsOpenableLink(const QString& link);

  // Where reports are posted; tests point it at their own server.
  static std::function<QString()>& ReportEndpoint();
  // Whether the system reports a network connection.
  static std::function<bool()>& NetworkConnected();

  // Accessors: each looks its control up by name.
  QStackedWidget* panMain() const;
  QLabel* lblBigBoldInfo() const;
  QLabel* lblShortHelp() const;
  CanvasTQR* cvsAppIcon() const;
  QPushButton* btnSubmitReport() const;
  QProgressBar* arwBusy() const;
  QLabel* lblUploadingReport() const;
  QLabel* lblReportReceived() const;
  CanvasTQR* cvsSmile() const;
  QPushButton* btnCloseQuitFirstPage() const;
  QPushButton* btnCloseQuitLastPage() const;
  QPushButton* btnSaveReport() const;
  QPushButton* btnViewReport() const;
  QLabel* lblBigInfo(int index) const;
  TextFieldUndo* txtEMail() const;
  TextFieldUndo* txtName() const;
  QLabel* lblSubjectTitle() const;
  QFrame* Separator1() const;
  TextFieldUndo* txtNameOfFeature() const;
  QLabel* lblStepsTitle() const;
  TextAreaUndo* txtReproducing() const;
  CheckboxTQR* chkIncludeProfile() const;
  QToolButton* btnAutoFill() const;
  QPushButton* btnViewCrashLog() const;
  TextAreaUndo* txtCrashLog() const;
  QPushButton* btnGoBack() const;
  QPushButton* btnCopyToClip() const;
  Scheduler::Timer* tmrThreadCheckFinished() const { return mTimer.get(); }

  // For tests and the window: what the form holds.
  const QString& SupportTicketLink() const { return mSupportTicketLink; }
  ThreadSystemReport* xSystemProfilerThread() const { return mThread.get(); }
  CNContactPickerTQR* xPicker() const { return mPicker.get(); }

  // Control handlers.
  void cvsAppIcon_Opening();
  void cvsSmile_Opening();
  void btnSubmitReport_Pressed();
  void btnCloseQuitFirstPage_Pressed();
  void btnCloseQuitLastPage_Pressed();
  void btnSaveReport_Pressed();
  void btnViewReport_Pressed();
  void btnAutoFill_Pressed();
  void btnAutoFill_Opening();
  void btnViewCrashLog_Pressed();
  void btnGoBack_Pressed();
  void btnCopyToClip_Pressed();
  void sktReport_ContentReceived(const QString& url, int httpStatus, const QString& content);
  void sktReport_Error(const RuntimeException& error);
  void tmrThreadCheckFinished_Action();

  // The request's fields, in order, as sent.
  QList<std::pair<QString, QString>> ReportFields() const;

  // Whether the user typed anything into the form that is not yet sent.
  bool HoldsTypedText() const;
  // Before the form goes: with typed text, asks Save / Don't Save / Cancel.
  // True when the form may go (nothing typed, saved, or Don't Save).
  bool KeepOrDiscardTypedText();
  // What Save Report writes: what Send would send, as text. The profile is
  // the one collected for it, else collected now when it is to be included.
  QString SavedReportText();
  // Asks where and saves SavedReportText; true once written.
  bool SaveReport();
  // Whether this build can send reports: it has the maker's service.
  static bool CanSend();
  // From now on the form is never made smaller than where its controls
  // would meet (smaller still, its window scrolls it), also once they are
  // fitted to their text.
  void HoldControlsApart();

 protected:
  // The controls follow the pane's size.
  void Resized() override;
  void AdoptFittedPlaces(QSize grown) override { mLocks.Adopt(mLocks.PlacedFor() + grown); }

 private:
  void _CreateControls0();
  QWidget* Place(QWidget* control, const char* name, int page, QRect design, int locks);
  void RepositionControls();
  void CloseWindowOrQuit(QPushButton* button);
  void SetPicture(const QString& name);
  // The box that says the report was not sent, offering to save it.
  void ShowSendFailure(const QString& description);

  EdgeLocks mLocks{QSize(600, 550)};
  QList<QWidget*> mPages;
  QString mSupportTicketLink;
  std::unique_ptr<ThreadSystemReport> mThread;
  std::shared_ptr<CNContactPickerTQR> mPicker;
  std::unique_ptr<HTTPSocketTQR> mSocket;
  std::unique_ptr<Scheduler::Timer> mTimer;
  // Saved by Save Report, and not changed since.
  bool mSaved = false;
};
