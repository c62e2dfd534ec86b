// Every window and pane of the program, opened under a dark and under a light
// desktop palette: each shown label, check box, radio button and text box
// draws its text with at least 4.5:1 contrast to what lies behind it, so does
// the hint an empty text box shows, and a text box's background follows the
// palette (no white box in a dark window).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <cmath>

#include "app/AppTestBed.h"
#include "app/Startup.h"
#include "display/CoreEngine.h"
#include "display/FinderPermissionTestSupport.h"
#include "support/ProgramWindows.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Breeze's colours, as a KDE desktop gives them. Qt's reading of a KDE scheme
// names no hint colour for empty boxes and leaves its own half-transparent
// black.
QPalette DesktopPalette(bool dark) {
  const QColor window = dark ? QColor(0x31, 0x36, 0x3B) : QColor(0xEF, 0xF0, 0xF1);
  const QColor text = dark ? QColor(0xEF, 0xF0, 0xF1) : QColor(0x23, 0x26, 0x29);
  const QColor base = dark ? QColor(0x23, 0x26, 0x29) : QColor(0xFC, 0xFC, 0xFC);
  QPalette palette(text, window, window.lighter(130), window.darker(130), window.darker(115), text,
                   dark ? Qt::white : Qt::black, base, window);
  palette.setColor(QPalette::Highlight, QColor(0x3D, 0xAE, 0xE9));
  palette.setColor(QPalette::HighlightedText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
  palette.setColor(QPalette::ToolTipBase, window);
  palette.setColor(QPalette::ToolTipText, text);
  return palette;
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(const QColor& colour) {
  double channels[3] = {colour.redF(), colour.greenF(), colour.blueF()};
  for (double& c : channels) c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}
// What a half-transparent colour shows over the background.
QColor Over(const QColor& colour, const QColor& background) {
  const double a = colour.alphaF();
  return QColor::fromRgbF(float(colour.redF() * a + background.redF() * (1 - a)),
                          float(colour.greenF() * a + background.greenF() * (1 - a)),
                          float(colour.blueF() * a + background.blueF() * (1 - a)));
}
double ContrastRatio(const QColor& a, const QColor& b) {
  const double x = Luminance(a) + 0.05, y = Luminance(b) + 0.05;
  return x > y ? x / y : y / x;
}

// What the widget's parent chain paints behind a control that paints no
// background of its own.
QColor BehindOf(const QWidget* control) {
  for (const QWidget* widget = control->parentWidget(); widget; widget = widget->parentWidget())
    if (widget->autoFillBackground() || widget->isWindow() ||
        widget->testAttribute(Qt::WA_StyledBackground))
      return widget->palette().color(QPalette::Active, widget->backgroundRole());
  return control->palette().color(QPalette::Active, QPalette::Window);
}

QString Named(const QWidget* control, const QString& text) {
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(),
           text.left(50));
}

class ReadableInEveryPaletteTest : public AppTestBed {
 protected:
  void TearDown() override {
    QApplication::setPalette(savedPalette);
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }

  // The unreadable texts of every open window.
  static QStringList Unreadable(bool dark) {
    QStringList found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || !qobject_cast<WindowTQR*>(window)) continue;
      const QString name = QString::fromLatin1(window->metaObject()->className()) + ": ";
      for (QWidget* control : window->findChildren<QWidget*>()) {
        // Disabled controls are outside the contrast rule, as they are in WCAG.
        if (control->window() != window || !ProgramWindows::ShownWithItsWindow(control) ||
            !control->isEnabled())
          continue;
        control->ensurePolished();
        const QPalette colours = control->palette();
        QString text, hint;
        QColor ink, paper;
        bool box = false;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
          if (!label->pixmap().isNull() || label->text().trimmed().isEmpty()) continue;
          text = label->text();
        } else if (qobject_cast<const QCheckBox*>(control) ||
                   qobject_cast<const QRadioButton*>(control)) {
          text = static_cast<const QAbstractButton*>(control)->text();
          if (text.isEmpty()) continue;
        } else if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
          text = line->text();
          hint = line->placeholderText();
          box = true;
        } else if (const auto* area = qobject_cast<const QTextEdit*>(control)) {
          text = area->toPlainText();
          hint = area->placeholderText();
          box = true;
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) {
          text = plain->toPlainText();
          hint = plain->placeholderText();
          box = true;
        } else {
          continue;
        }
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
          if (box) {
            ink = colours.color(group, QPalette::Text);
            paper = colours.color(group, QPalette::Base);
          } else {
            ink = colours.color(group, control->foregroundRole());
            paper = control->autoFillBackground() ? colours.color(group, control->backgroundRole())
                                                  : BehindOf(control);
          }
          const auto check = [&](const QString& shown, const QColor& colour) {
            const double ratio = ContrastRatio(colour, paper);
            if (ratio < 4.5)
              found << name + Named(control, shown) +
                           QStringLiteral(": %1 on %2 is %3:1")
                               .arg(colour.name(QColor::HexArgb), paper.name())
                               .arg(ratio, 0, 'f', 2);
          };
          check(text, ink);
          // An empty box shows its hint in the palette's placeholder colour.
          if (box && text.isEmpty() && !hint.isEmpty())
            check(hint, Over(colours.color(group, QPalette::PlaceholderText), paper));
        }
        // A text box is as dark as the desktop's boxes are.
        if (box && (Luminance(colours.color(QPalette::Active, QPalette::Base)) < 0.18) != dark)
          found << name + Named(control, text) + QStringLiteral(": a box of ") +
                       colours.color(QPalette::Active, QPalette::Base).name();
      }
    }
    found.removeDuplicates();
    return found;
  }

  const QPalette savedPalette = QApplication::palette();
};

TEST_F(ReadableInEveryPaletteTest, EveryTextReadsInADarkAndALightPalette) {
  Startup::CachedDebugMode = true;  // the settings window with its Debug pane
  app->Opening();
  ProgramWindows::CloseAll();
  ASSERT_FALSE(CoreEngine::xConnectedDisplays.isEmpty());
  for (const bool dark : {true, false}) {
    QApplication::setPalette(DesktopPalette(dark));
    for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
      if (!listed.filled) continue;
      SCOPED_TRACE(testing::Message() << listed.name << (dark ? " in dark" : " in light"));
      WindowTQR* window = listed.open();
      ASSERT_NE(window, nullptr);
      ProgramWindows::ForEachPage(window, [&](const QString& page) {
        const QStringList unreadable = Unreadable(dark);
        EXPECT_TRUE(unreadable.isEmpty()) << page.toStdString() << ":\n"
                                          << unreadable.join('\n').toStdString();
      });
      ProgramWindows::CloseAll();
    }
  }
}

}  // namespace
