#pragma once
// The content of every message box: the application icon, a bold header, a
// smaller description and the "OK" button, which closes the box's window.
// The labels are plain text, whatever the message holds.

#include <QWidget>

class ApplicationIconCanvas;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class ccMsgBox : public QWidget {
  Q_OBJECT

 public:
  // 475 by 106 points; the message-box call sets the height.
  explicit ccMsgBox(QWidget* parent = nullptr);

  ApplicationIconCanvas* cvsAppIcon() const { return mIcon; }
  QLabel* lblHeader() const { return mHeader; }
  QLabel* lblDescription() const { return mDescription; }
  QPushButton* btnDismiss() const { return mDismiss; }
  QPlainTextEdit* lblDescriptionTest() const { return mDescriptionTest; }

  // Run once the host window has placed the pane: keeps the host out of the
  // Window menu.
  void HandleOpening();

 private:
  void btnDismiss_Pressed();

  ApplicationIconCanvas* mIcon = nullptr;
  QLabel* mHeader = nullptr;
  QLabel* mDescription = nullptr;
  QPushButton* mDismiss = nullptr;
  QPlainTextEdit* mDescriptionTest = nullptr;
};
