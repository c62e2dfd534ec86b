/*
 * Asks the user a modal question through QMessageBox, or records the request and plays back a
 * scripted answer. The Qt version keeps the pointers of the buttons it added and, once the box has
 * closed, compares the clicked button with them to name the answer. The functions at the end hold
 * the implementation that callers get.
 */
#include "platform/dialogs/MessageDialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include "platform/ServiceSlot.h"

namespace {
QMessageBox::Icon IconFor(int icon) {
  switch (icon) {
    case MessageDialogIcon::kNote:
      return QMessageBox::Information;
    case MessageDialogIcon::kCaution:
      return QMessageBox::Warning;
    case MessageDialogIcon::kStop:
      return QMessageBox::Critical;
    case MessageDialogIcon::kQuestion:
      return QMessageBox::Question;
    // The request carries a plain int, so a number outside the known four shows a box without an
    // icon.
    default:
      return QMessageBox::NoIcon;
  }
}

QAbstractButton* AddButton(QMessageBox& box, const DialogButtonSpec& spec,
                           QMessageBox::ButtonRole role) {
  // A hidden button stays null, and the code after exec has to allow for that.
  return spec.visible ? box.addButton(spec.caption, role) : nullptr;
}
}  // namespace

DialogButton QtMessageDialogs::ShowMessageDialog(const MessageDialogRequest& request) {
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon(IconFor(request.icon));
  box.setTextFormat(Qt::PlainText);
  box.setText(request.message);
  // The explanation label guesses its format, and explanations carry outside
  // text (a server's reply): escaped, it never turns into markup.
  if (!request.explanation.isEmpty())
    box.setInformativeText(Qt::convertFromPlainText(request.explanation, Qt::WhiteSpaceNormal));
  QAbstractButton* action = AddButton(box, request.action, QMessageBox::AcceptRole);
  QAbstractButton* alternate = AddButton(box, request.alternate, QMessageBox::DestructiveRole);
  QAbstractButton* cancel = AddButton(box, request.cancel, QMessageBox::RejectRole);
  if (action) box.setDefaultButton(qobject_cast<QPushButton*>(action));
  // A box without Cancel, as one that only informs, closes on Escape as by
  // its action button.
  box.setEscapeButton(cancel ? cancel : action);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // Both pointers can be null: without the first test, a box closed with no click would match a
  // hidden button and report its answer.
  if (clicked && clicked == action) return DialogButton::Action;
  if (clicked && clicked == alternate) return DialogButton::Alternate;
  if (clicked && clicked == cancel) return DialogButton::Cancel;
  return DialogButton::None;
}

DialogButton RecordingMessageDialogs::ShowMessageDialog(const MessageDialogRequest& request) {
  dialogs << request;
  // Answers are used up: with Action and Cancel scripted, the third dialog gets None. The request
  // is recorded either way.
  return dialogAnswers.isEmpty() ? DialogButton::None : dialogAnswers.takeFirst();
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<MessageDialogs, RecordingMessageDialogs>(); }
}  // namespace

// Dereferenced without a check, so SetMessageDialogs must be given a real object.
MessageDialogs& messageDialogs() { return *Current(); }
void SetMessageDialogs(std::unique_ptr<MessageDialogs> dialogs) { Current() = std::move(dialogs); }
}  // namespace Platform
