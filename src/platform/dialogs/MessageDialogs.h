#pragma once
// The platform's modal question dialog with up to three buttons. Tests install
// the recorder, which answers as scripted and keeps every request.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // Application-modal; returns when the user has answered.
  virtual DialogButton ShowMessageDialog(const MessageDialogRequest& request) = 0;
};

// Qt's message box; every text is shown as plain text.
class QtMessageDialogs : public MessageDialogs {
 public:
  DialogButton ShowMessageDialog(const MessageDialogRequest& request) override;
};

class RecordingMessageDialogs : public MessageDialogs {
 public:
  DialogButton ShowMessageDialog(const MessageDialogRequest& request) override;

  // Answers in order; when they run out, dialogs end with None.
  QList<DialogButton> dialogAnswers;
  QList<MessageDialogRequest> dialogs;
};

namespace Platform {
// The recorder until start-up installs Qt's dialog.
MessageDialogs& messageDialogs();
void SetMessageDialogs(std::unique_ptr<MessageDialogs> dialogs);
}  // namespace Platform
