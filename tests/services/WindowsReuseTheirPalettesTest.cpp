// Every window of the program, on every page, opened twice as the program
// opens it: the second opening draws its controls in palettes, and its
// buttons with icons, that the first already had. The style keeps its
// pictures of buttons and frames by the palette they were drawn in, and Qt
// an icon's sized pictures by the icon, so a window opened again finds them
// instead of drawing and keeping them anew at every opening.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSet>
#include <QWidget>

#include "app/AppTestBed.h"
#include "display/FinderPermissionTestSupport.h"
#include "support/ProgramWindows.h"
#include "ui/windowing/WindowTQR.h"

namespace {

class WindowsReuseTheirPalettesTest : public AppTestBed {
 protected:
  void TearDown() override {
    ProgramWindows::CloseAll();
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }
};

// A control given colours of its own (a named text colour, a style sheet),
// or inside one, has a palette Qt makes for it alone; the style draws such
// labels and frames without keeping pictures.
bool HasOwnColours(const QWidget* control) {
  for (const QWidget* widget = control; widget; widget = widget->parentWidget()) {
    if (widget->testAttribute(Qt::WA_SetPalette) || widget->testAttribute(Qt::WA_StyleSheet))
      return true;
    if (widget->isWindow()) break;
  }
  return false;
}

QString Named(const QWidget* control) {
  return QStringLiteral("%1 %2").arg(QString::fromLatin1(control->metaObject()->className()),
                                     control->objectName());
}

TEST_F(WindowsReuseTheirPalettesTest, ASecondOpeningDrawsInThePalettesAndWithTheIconsOfTheFirst) {
  Startup::CachedDebugMode = true;  // the settings window with its Debug pane
  app->Opening();
  ProgramWindows::CloseAll();
  for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
    SCOPED_TRACE(listed.name);
    QSet<qint64> first;
    for (const bool again : {false, true}) {
      WindowTQR* window = listed.open();
      ASSERT_NE(window, nullptr);
      QStringList fresh;
      ProgramWindows::ForEachPage(window, [&](const QString& page) {
        QList<QWidget*> controls = window->findChildren<QWidget*>();
        controls.prepend(window);
        for (QWidget* control : controls) {
          if (!ProgramWindows::ShownWithItsWindow(control) || HasOwnColours(control)) continue;
          control->ensurePolished();
          QList<qint64> keys = {control->palette().cacheKey()};
          if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            keys << button->icon().cacheKey();
          for (const qint64 key : keys) {
            if (!again)
              first.insert(key);
            else if (!first.contains(key))
              fresh << page + QStringLiteral(": ") + Named(control);
          }
        }
      });
      fresh.removeDuplicates();
      EXPECT_TRUE(fresh.isEmpty()) << fresh.join('\n').toStdString();
      ProgramWindows::CloseAll();
    }
  }
}

}  // namespace
