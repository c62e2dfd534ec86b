#pragma once
// A text area whose multi-line, editable form hands undo and find to its text
// view, and whose single-line form keeps a snapshot of its state at each
// history reset, raises Action for Return and for a line end that reaches
// the text, and removes that line end again. Optional number and currency
// modes filter keys and clean the text when the focus leaves. While it has
// the focus it takes part in the menu bar's Edit, Find and Speech items.
//
// Events go to the owner's handlers (on...); one the owner left empty is
// skipped, and a Boolean one then counts as false.

#include <QStringList>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "ui/controls/UndoableText.h"

class TextFindPanel;

class TextAreaUndo : public UndoableText::Control<QTextEdit> {
  Q_OBJECT

 public:
  explicit TextAreaUndo(QWidget* parent = nullptr);
  ~TextAreaUndo() override;

  bool DisableUndo = false;
  bool NumberField = false;
  bool NumberFieldAllowNegative = false;
  bool NumberFieldAllowDecimal = false;
  bool NumberFieldAllowEmpty = false;
  bool CurrencyField = false;

  // Multi-line is the default; single-line areas keep to one line.
  bool MultiLine() const { return mMultiLine; }
  void SetMultiLine(bool on);
  bool KeepSelectionOnLosingFocus() const { return mKeepSelection; }
  void SetKeepSelectionOnLosingFocus(bool on) { mKeepSelection = on; }

  std::function<void(qint64, qint64)> onDoubleClick;

  // Shows a log's plain text, lines wrapped at the area's width. Words wrap
  // whole, unless the text has a run without a break too long for that:
  // laying a run out at word boundaries costs the square of its length, so
  // such a text wraps anywhere and shows at once.
  void SetLogText(const QString& text);
  static QTextOption::WrapMode LogWrapMode(const QString& text);
  static constexpr qsizetype kLongestWrappedWord = 1000;

  // Single-line, undo allowed: the history becomes one snapshot of now.
  void ResetHistory() override;
  // The snapshots' plain texts, oldest first.
  QStringList History() const { return mUndoString; }
  QString LastText() const { return mLastText; }
  // Multi-line: the text view's own undo; single-line: nothing to go back to.
  void UndoAction();
  bool CanUndo() const;
  void ValidateFieldTQR() override;

  // Assignments that keep the scroll bars in order afterwards.
  void SetText(const QString& text);
  void SetSelectedText(const QString& text);
  void AddText(const QString& text);
  // The paste of the Edit menu: the framework's, then the scroll bars.
  void Paste();
  QString Text() const override { return toPlainText(); }
  QString SelectedText() const { return textCursor().selectedText(); }
  int SelectionStart() const { return textCursor().selectionStart(); }
  int SelectionLength() const;
  void SetSelection(int start, int length);

  void ReplaceRange(qsizetype at, qsizetype length, const QString& with) override;

  // One code per paragraph: 0 left, 1 centre, 2 right, -1 default, -2 other.
  QList<qint64> ParaghraphAlignments() const;
  void SetParaghraphAlignments(const QList<qint64>& codes);
  bool SelBold() const;
  void SetSelBold(bool on);
  bool SelItalic() const;
  void SetSelItalic(bool on);
  bool SelUnderline() const;
  void SetSelUnderline(bool on);
  Qt::Alignment SelAlignment() const;
  void SetSelAlignment(Qt::Alignment alignment);
  void SaveSelectionTQR();
  void RestoreSelectionTQR();
  // Bracket a batch of changes: one undo step, one layout.
  void CocoaBeginEditingTQR();
  void CocoaEndEditingTQR();

  // The find panel: 1 shows it, 2 finds the next match, 3 the previous.
  void PerformFindPanelAction(int code);
  TextFindPanel* FindPanel();

  void HandleMenuAction(const QString& name) override;
  void Event_MenuBarSelected() override;
  bool HandleMenuItem(const QString& itemName) override;

  // The framework's events, as the widget's own handlers deliver them.
  void Open() override;
  bool KeyDown(const QString& key);
  bool MouseDown(qint64 x, qint64 y);

 protected:
  void LeaveSelection() override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void HandleTextChanged();
  void FixScrollbars();
  bool HasScrollBars() const;

  bool mMultiLine = true;
  bool mKeepSelection = false;
  QStringList mUndoString;
  QStringList mUndoStringBinary;
  QStringList mUndoStringParagraphAlignments;
  QString mLastText;
  int mSavedSelStart = 0;
  int mSavedSelLength = 0;
  std::unique_ptr<QTextCursor> mEditing;
  TextFindPanel* mFindPanel = nullptr;
};

// The find panel of a text area: a search text and Next and Previous.
class TextFindPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TextFindPanel(TextAreaUndo* area);
  QString FindText() const;
  void SetFindText(const QString& text);
  // Selects the next (or previous) match, wrapping around; false for none.
  bool FindAgain(bool backwards);

 private:
  TextAreaUndo* mArea;
  class QLineEdit* mText;
};
