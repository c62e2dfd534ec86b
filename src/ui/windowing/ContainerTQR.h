#pragma once
// The base of the program's embeddable panes: when it opens it checks its
// controls' heights before its class sees the opening, it passes resizing on
// as its own events, and it can reset the undo history of its text controls.

#include <QWidget>

class ContainerTQR : public QWidget {
  Q_OBJECT

 public:
  explicit ContainerTQR(QWidget* parent = nullptr) : QWidget(parent) {}

  // Each undoable text control among the pane's own controls keeps only its
  // current state; nested panes are passed over.
  virtual void ResetUndo();

 protected:
  // The events raised for the pane's class.
  virtual void Opening() {}
  virtual void Resizing() {}
  virtual void Resized() {}

  void Event_Opening();
  void Event_Resizing() { Resizing(); }
  void Event_Resized() { Resized(); }

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool mHasOpened = false;
};
