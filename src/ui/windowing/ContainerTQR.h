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

  // The opening: the control sweep over the pane's controls, then Opening.
  // Runs once, at the first show of the pane or of its window (a pane on a
  // page not in front opens with its window), or when the host runs it first.
  void Event_Opening();
  bool HasOpened() const { return mHasOpened; }

 protected:
  // The events raised for the pane's class.
  virtual void Opening() {}
  virtual void Resizing() {}
  virtual void Resized() {}

  void Event_Resizing() { Resizing(); }
  void Event_Resized() { Resized(); }

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool mHasOpened = false;
};
