#include "platform/dialogs/MessageDialogs.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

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
    default:
      return QMessageBox::NoIcon;
  }
}

QAbstractButton* AddButton(QMessageBox& box, const DialogButtonSpec& spec,
                           QMessageBox::ButtonRole role) {
  return spec.visible ? box.addButton(spec.caption, role) : nullptr;
}
}  // namespace

DialogButton QtMessageDialogs::ShowMessageDialog(const MessageDialogRequest& request) {
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setIcon(IconFor(request.icon));
  box.setTextFormat(Qt::PlainText);
  box.setText(request.message);
  box.setInformativeText(request.explanation);
  QAbstractButton* action = AddButton(box, request.action, QMessageBox::AcceptRole);
  QAbstractButton* alternate = AddButton(box, request.alternate, QMessageBox::DestructiveRole);
  QAbstractButton* cancel = AddButton(box, request.cancel, QMessageBox::RejectRole);
  if (action) box.setDefaultButton(qobject_cast<QPushButton*>(action));
  if (cancel) box.setEscapeButton(cancel);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked && clicked == action) return DialogButton::Action;
  if (clicked && clicked == alternate) return DialogButton::Alternate;
  if (clicked && clicked == cancel) return DialogButton::Cancel;
  return DialogButton::None;
}

void QtMessageDialogs::ShowMessageBox(const QString& text) {
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.exec();
}

QString QtMessageDialogs::ChooseFolder(const FolderDialogRequest& request) {
  QFileDialog dialog(request.parent, request.title, request.initialFolder);
  // Qt's own dialog, so the prompt can be shown inside it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
  dialog.setLabelText(QFileDialog::Reject, request.cancelCaption);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* prompt = new QLabel(request.promptText, &dialog);
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    grid->addWidget(prompt, grid->rowCount(), 0, 1, grid->columnCount());
  }
  dialog.setWindowModality(request.parent ? Qt::WindowModal : Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

DialogButton RecordingMessageDialogs::ShowMessageDialog(const MessageDialogRequest& request) {
  dialogs << request;
  return dialogAnswers.isEmpty() ? DialogButton::None : dialogAnswers.takeFirst();
}

QString RecordingMessageDialogs::ChooseFolder(const FolderDialogRequest& request) {
  folderRequests << request;
  return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

namespace Platform {
MessageDialogs& messageDialogs() { return *ServiceSlot<MessageDialogs, RecordingMessageDialogs>(); }
void SetMessageDialogs(std::unique_ptr<MessageDialogs> dialogs) {
  ServiceSlot<MessageDialogs, RecordingMessageDialogs>() = std::move(dialogs);
}
}  // namespace Platform
