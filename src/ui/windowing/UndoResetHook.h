#pragma once
// What the undo reset of windows and panes needs of an undoable text
// control. The undoable field, area and combo box implement it.

class UndoResettable {
 public:
  virtual ~UndoResettable() = default;
  // The history holds only the current state afterwards; no event.
  virtual void ResetHistory() = 0;
  // Combo box only: a text not yet reported is pushed and reported once.
  virtual void ForceCheckTextChanged() {}
};
