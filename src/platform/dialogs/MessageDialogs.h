#pragma once
// The platform's own modal dialogs: the question dialog with up to three
// buttons, the plain message box and the folder chooser. Tests install the
// recorder, which answers as scripted and keeps every request.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace MessageDialogIcon {
inline constexpr int kNote = 0;
inline constexpr int kCaution = 1;
inline constexpr int kStop = 2;
inline constexpr int kQuestion = 3;
}  // namespace MessageDialogIcon

struct DialogButtonSpec {
  bool visible = false;
  QString caption;
};

struct MessageDialogRequest {
  int icon = MessageDialogIcon::kNote;
  QString message;
  QString explanation;
  DialogButtonSpec action;
  DialogButtonSpec cancel;
  DialogButtonSpec alternate;
};

// The button that ended the dialog; None when it closed some other way.
enum class DialogButton { None, Action, Cancel, Alternate };

struct FolderDialogRequest {
  QString title;
  QString promptText;
  QString actionCaption;
  QString cancelCaption;
  QString initialFolder;
  QWidget* parent = nullptr;
};

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // Application-modal; returns when the user has answered.
  virtual DialogButton ShowMessageDialog(const MessageDialogRequest& request) = 0;
  // A plain modal message with one button.
  virtual void ShowMessageBox(const QString& text) = 0;
  // The chosen folder's path; empty when the user cancelled.
  virtual QString ChooseFolder(const FolderDialogRequest& request) = 0;
};

// Qt's dialogs; every text is shown as plain text.
class QtMessageDialogs : public MessageDialogs {
 public:
  DialogButton ShowMessageDialog(const MessageDialogRequest& request) override;
  void ShowMessageBox(const QString& text) override;
  QString ChooseFolder(const FolderDialogRequest& request) override;
};

class RecordingMessageDialogs : public MessageDialogs {
 public:
  DialogButton ShowMessageDialog(const MessageDialogRequest& request) override;
  void ShowMessageBox(const QString& text) override { messageBoxes << text; }
  QString ChooseFolder(const FolderDialogRequest& request) override;

  // Answers in order; when they run out, dialogs end with None and the
  // folder chooser is cancelled.
  QList<DialogButton> dialogAnswers;
  QStringList folderAnswers;

  QList<MessageDialogRequest> dialogs;
  QStringList messageBoxes;
  QList<FolderDialogRequest> folderRequests;
};

namespace Platform {
// The recorder until start-up installs Qt's dialogs.
MessageDialogs& messageDialogs();
void SetMessageDialogs(std::unique_ptr<MessageDialogs> dialogs);
}  // namespace Platform
