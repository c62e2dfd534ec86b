// Every window of the program, on every page and tab, opened as the program
// opens it at the default font and at 14 points: the height check of its controls writes no
// line but for the few known differences below, and every control it could
// name is named by the fields that hold it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include "app/AppTestBed.h"
#include "app/ExtensionRectControl.h"
#include "base/DebugLog.h"
#include "display/FinderPermissionTestSupport.h"
#include "support/ApplicationFonts.h"
#include "support/ProgramWindows.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Controls whose height truly differs from what the check accepts, each
// reviewed: a path and why it may differ.
struct KnownDifference {
  const char* path;
  const char* reason;
};
const KnownDifference kKnownDifferences[] = {
    {"wndFirstLaunch.lblHelp", "designed with room for its text at larger fonts"},
    {"wndAbout.lblAppName", "designed a little taller than a line of the bold system font"},
    {"wndAbout.lblCopyright", "designed with room for two lines; the text it opens with has one"},
    {"wndDetailedInformation.panMain.lblDeviceTitle",
     "a title at 22 points, its box designed taller than the font's line"},
    {"wndDetailedInformation.panMain.lblModesTitle",
     "a heading at 17 points, its box designed taller than the font's line"},
    {"wndDetailedInformation.panMain.lblSelectedModeTitle",
     "a heading at 17 points, its box designed taller than the font's line"},
};

bool Known(const QString& line) {
  for (const KnownDifference& known : kKnownDifferences)
    if (line.contains(QStringLiteral(") on %1;").arg(QLatin1String(known.path)))) return true;
  return false;
}

// A path's faults: a segment with no name, or one of Qt's own.
QString PathFault(const QString& path) {
  for (const QString& segment : path.split('.'))
    if (segment.isEmpty() || segment.startsWith(QLatin1String("qt_")))
      return QStringLiteral("the path \"%1\" has the segment \"%2\"").arg(path, segment);
  return {};
}

// The controls a line of the check can name: labels and bevel buttons, Qt's
// own parts of a control (a menu bar's overflow button) aside.
bool Compared(const QWidget* control) {
  if (control->objectName().startsWith(QLatin1String("qt_"))) return false;
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->pixmap().isNull();
  const auto* bevel = qobject_cast<const QToolButton*>(control);
  return bevel && !qobject_cast<const QToolBar*>(bevel->parentWidget());
}

class HeightCheckSweepTest : public AppTestBed {
 protected:
  void TearDown() override {
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }
};

TEST_F(HeightCheckSweepTest, TheProgramsWindowsWriteOnlyKnownDifferencesNamedByTheirFields) {
  Startup::CachedDebugMode = true;  // the settings window with its Debug pane
  app->Opening();
  ProgramWindows::CloseAll();
  static const QRegularExpression pathOfLine(QStringLiteral(R"(\) on ([^;]*))"));
  AtEachApplicationFont({0, 14}, [&](const QFont&) {
    for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
      SCOPED_TRACE(listed.name);
      GlobalMethods::ClearDebugLog();
      WindowTQR* window = listed.open();
      ASSERT_NE(window, nullptr);
      QStringList faults;
      ProgramWindows::ForEachPage(window, [&](const QString&) {
        for (const QWidget* control : window->findChildren<QWidget*>())
          if (control->window() == window && Compared(control))
            if (const QString fault = PathFault(ExtensionRectControl::PathToControlTQR(control));
                !fault.isEmpty() && !faults.contains(fault))
              faults << fault;
      });
      for (const QString& line : GlobalMethods::DebugLog()) {
        if (!line.startsWith(QLatin1String("Invalid Control Height"))) continue;
        if (const QString fault = PathFault(pathOfLine.match(line).captured(1)); !fault.isEmpty())
          faults << fault;
        if (!Known(line)) faults << line;
      }
      EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
      ProgramWindows::CloseAll();
    }
  });
}

}  // namespace
