#pragma once
// What the undoable text field and text area share: the number and currency
// key filter and clean-up, the replace-all walk, the address a link-mode
// field opens, the names of the edit and speech actions, the tick clock and
// the menu-bar rules for the Undo, Select All and Speech items, and the
// event handling both controls give their owners.

#include <QAction>
#include <QFocusEvent>
#include <QShowEvent>
#include <QString>
#include <functional>

#include "app/MenuHandlerLevel.h"
#include "ui/windowing/UndoResetHook.h"

class QKeyEvent;

namespace UndoableText {

// The number and currency modes of a control.
struct NumberMode {
  bool currency = false;
  bool number = false;
  bool allowDecimal = false;
  bool allowEmpty = false;
  bool allowFirstPlus = false;
  bool allowNegative = false;
};

// The modes of a field or area, read from its settings of the same names.
template <class Control>
NumberMode NumberModeOf(const Control& control) {
  NumberMode mode;
  mode.currency = control.CurrencyField;
  mode.number = control.NumberField;
  mode.allowDecimal = control.NumberFieldAllowDecimal;
  mode.allowEmpty = control.NumberFieldAllowEmpty;
  mode.allowNegative = control.NumberFieldAllowNegative;
  return mode;
}

// True swallows the key: neither mode on lets every key through.
// selectionStart is the caret position, text the control's whole text.
bool KeyRefused(const NumberMode& mode, const QString& key, const QString& text,
                int selectionStart);

// The text the focus-loss clean-up leaves, or text itself when it changes
// nothing. Works on the digits as typed, so long numbers keep every digit;
// currency rounds to two decimals, halves away from zero.
QString CleanNumber(const NumberMode& mode, const QString& text);

// The text a key gives the key handling: Return as CR, Enter as code 3.
QString KeyText(const QKeyEvent* event);

// Selects and replaces the first match of find (letter case ignored).
void ReplaceFirst(const QString& find, const QString& replacement,
                  const std::function<QString()>& text,
                  const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt);
// Replaces every match of find (letter case ignored), searching on after
// each inserted replacement. replaceAt(position, length, replacement) makes
// one change; an empty find changes nothing.
void ReplaceAll(const QString& find, const QString& replacement,
                const std::function<QString()>& text,
                const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt);

// ReplaceAll with all, else ReplaceFirst.
void Replace(bool all, const QString& find, const QString& replacement,
             const std::function<QString()>& text,
             const std::function<void(qsizetype, qsizetype, const QString&)>& replaceAt);
// The address a link-mode field opens for its text: "mailto:" with the text
// encoded when it holds "@", "http://" before a text without a scheme;
// empty unless the result is an http, https or mailto address.
QString LinkAddress(const QString& text);

// The system tick count, 60 a second, on the injectable clock.
double Ticks();
// A mouse-down's part of the double-press check: stamps lastTicks with now
// and answers the ticks of the mouse-down before.
double StampMouseDown(double& lastTicks);
// After the owner let the mouse-down pass: true for the second of two
// mouse-downs within a second, which then no longer counts for a third.
bool IsDoublePress(double& lastTicks, double previous);

// The contextual actions, by the names the menus give them.
enum class Action { None, Undo, Cut, Copy, Paste, Delete, SelectAll, StartSpeaking, StopSpeaking };
Action ActionNamed(const QString& name);

// Speaks the text, cutting off speech in progress.
void Speak(const QString& text);
// Start Speaking (the selection, else the whole text; nothing unless
// allowed) and Stop Speaking; false for any other action.
bool SpeechAction(Action action, const QString& selection, const QString& whole, bool allowed);
// Whether speech can be offered: the platform has an engine.
bool SpeechAvailable();

// The menu-bar rules every undoable control applies: Undo when it can,
// Select All unless all is selected, and the Speech items. Only switches on.
void EnableEditItems(bool canUndo, const QString& text, qsizetype selectionLength,
                     bool mayBeSpoken);

// The owner's handlers and the show and focus handling the field and the
// area have in common, on top of their Qt widget.
template <class Widget>
class Control : public Widget, public MenuHandlerLevel, public UndoResettable {
 public:
  using Widget::Widget;

  bool HasFocus = false;
  // Ticks (60 a second) at the last mouse-down; -1 right after a double press.
  double LastMouseDownTicks = 0;

  std::function<void()> onAction;
  std::function<void()> onTextChanged;
  std::function<void()> onOpening;
  std::function<bool(const QString&)> onKeyDown;
  std::function<void()> onFocusReceived;
  std::function<void()> onFocusLost;
  std::function<void()> onMenuBarSelected;
  std::function<bool(qint64, qint64)> onMouseDown;

  // The framework's Opening: runs on the first show.
  virtual void Open() = 0;
  // The number and currency clean-up of focus loss.
  virtual void ValidateFieldTQR() = 0;
  // The contextual edit and speech actions by name ("Cut", "Start Speaking").
  virtual void HandleMenuAction(const QString& name) = 0;
  // The framework's report of a chosen contextual item; always handled.
  bool ContextualMenuAction(QAction* item) {
    if (item) HandleMenuAction(item->data().toString());
    return true;
  }

  virtual QString Text() const = 0;
  // Replaces length characters at the position by with, as one edit.
  virtual void ReplaceRange(qsizetype at, qsizetype length, const QString& with) = 0;
  // First match (letter case ignored) selected and replaced; all matches.
  // A read-only control changes nothing.
  void StyleReplace(const QString& find, const QString& replacement) {
    ReplaceMatches(false, find, replacement);
  }
  void StyleReplaceAll(const QString& find, const QString& replacement) {
    ReplaceMatches(true, find, replacement);
  }

 protected:
  // What a control does with its selection when the focus leaves.
  virtual void LeaveSelection() = 0;
  // After each focus change.
  virtual void FocusChanged() {}

  void showEvent(QShowEvent* event) override {
    Widget::showEvent(event);
    if (mOpened) return;
    mOpened = true;
    Open();
  }
  void focusInEvent(QFocusEvent* event) override {
    Widget::focusInEvent(event);
    HasFocus = true;
    if (onFocusReceived) onFocusReceived();
    FocusChanged();
  }
  void focusOutEvent(QFocusEvent* event) override {
    // The menu bar takes the keyboard as Alt and a menu's letter open its
    // menu: as for a popup, the selection stays for the menu's Cut and Copy.
    if (event->reason() == Qt::MenuBarFocusReason) {
      QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
      Widget::focusOutEvent(&toMenu);
      return;
    }
    Widget::focusOutEvent(event);
    // A contextual menu opening keeps the selection for its commands.
    if (event->reason() == Qt::PopupFocusReason) return;
    HasFocus = false;
    LeaveSelection();
    ValidateFieldTQR();
    if (onFocusLost) onFocusLost();
    FocusChanged();
  }

 private:
  void ReplaceMatches(bool all, const QString& find, const QString& replacement) {
    if (this->isReadOnly()) return;
    Replace(
        all, find, replacement, [this] { return Text(); },
        [this](qsizetype at, qsizetype length, const QString& with) {
          ReplaceRange(at, length, with);
        });
  }

  bool mOpened = false;
};

}  // namespace UndoableText
