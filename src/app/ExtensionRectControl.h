#pragma once
// Measuring and naming controls: the height a label's text needs, a control's
// dotted path for messages, and a class test by name.

#include <QFont>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace ExtensionRectControl {
// The height in points the label's text needs at the label's width, in the
// label's font, rounded up. Throws NilObjectException for no label.
int GetBestHeightTQR(const QLabel* label);
// The same for a text in a font at a width, without a label to hold it.
int BestTextHeight(const QFont& font, const QString& text, double width);
// How wide the text is on one line in the font.
double OneLineTextWidth(const QFont& font, const QString& text);
// The size of a button's caption on one line, its mnemonic marks not shown.
QSize CaptionSize(const QFont& font, const QString& text);

// While one lives, the measures above are kept: the same text in the same
// font (at the same width) is shaped once. A window's opening fits its labels
// to their text and then checks their heights, measuring each label several
// times. Nested ones share the outermost's measures, dropped as it ends.
class MeasuresKept {
 public:
  MeasuresKept();
  ~MeasuresKept();
  MeasuresKept(const MeasuresKept&) = delete;
  MeasuresKept& operator=(const MeasuresKept&) = delete;
};
// The window's class name, the enclosing controls from the outside in and the
// control's own name, joined with "."; Qt's containers inside a control and
// unnamed holders are passed over. Throws NilObjectException for no control.
QString PathToControlTQR(const QWidget* control);
// Whether the control's class or one of its base classes has that name.
// Throws NilObjectException for no control.
bool ControlClassMatchesTQR(const QWidget* control, const QString& className);
}  // namespace ExtensionRectControl
