#pragma once
// The framework's plain message box: one text and an OK button. Tests
// install the recorder and read what would have been shown.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class PlainMessageBox {
 public:
  virtual ~PlainMessageBox() = default;
  // Returns when the user has dismissed it. The text up to its first empty
  // line is the header, the rest the explanation.
  virtual void Show(const QString& text) = 0;
};

// The program's own box once start-up has handed it over, else a modal
// QMessageBox with plain text; from another thread it is shown on the main
// thread and the caller waits.
class QtPlainMessageBox : public PlainMessageBox {
 public:
  void Show(const QString& text) override;
};

class RecordingPlainMessageBox : public PlainMessageBox {
 public:
  void Show(const QString& text) override;
  QStringList Shown() const;
  void Clear();

 private:
  mutable QMutex mMutex;
  QStringList mShown;
};

namespace Platform {
// The recorder until start-up installs the real one.
PlainMessageBox& plainMessageBox();
void SetPlainMessageBox(std::unique_ptr<PlainMessageBox> box);
// The program's own message box, which the real backend shows instead of the
// framework's; an empty function goes back to the framework's.
void SetOwnMessageBox(std::function<void(const QString&)> show);
}  // namespace Platform
