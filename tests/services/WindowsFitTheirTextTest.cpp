// The welcome, settings (every pane), information, resolution details,
// confirmation, About, message-box, debug-log, bug-report (plain and for a
// crash), crash, rating, web-notice and update-available windows, opened as
// the program opens them, at the default font and with the application font
// at 11 and 14 points: every label, button, check box and radio button has
// room for its whole text, none lies over another, and the opening height
// check finds nothing to report.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <cmath>
#include <functional>

#include "app/AppTestBed.h"
#include "app/CoreWhiteLabel.h"
#include "app/ExtensionRectControl.h"
#include "display/CoreEngine.h"
#include "display/FinderPermissionTestSupport.h"
#include "foundation/GlobalLocalization.h"
#include "services/BugReporter.h"
#include "services/debuglog/wndDebugLog.h"
#include "services/wndCrashPrompt.h"
#include "services/wndRate.h"
#include "services/wndUpdateAvailable.h"
#include "services/wndWebNotice.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/TextFit.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

// Shown when its window shows: pages of a page panel count as shown.
bool Shown(const QWidget* control) {
  for (const QWidget* widget = control; widget && !widget->isWindow();
       widget = widget->parentWidget()) {
    if (!widget->isHidden()) continue;
    if (!qobject_cast<const QStackedWidget*>(widget->parentWidget())) return false;
  }
  return true;
}

// A control by its name, or by its class, text and place when it has none.
QString Described(const QWidget* control) {
  const QString name = control->objectName();
  if (!name.isEmpty()) return name;
  const QRect place = control->geometry();
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(control))
    text = label->text();
  else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
    text = button->text();
  return QStringLiteral("%1 \"%2\" %3,%4 %5x%6")
      .arg(QString::fromLatin1(control->metaObject()->className()), text.left(40))
      .arg(place.x())
      .arg(place.y())
      .arg(place.width())
      .arg(place.height());
}

// What of the control's text would not show, or empty when all of it does.
QString Cut(const QWidget* control) {
  QSize need;
  QSize room;
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    room = label->contentsRect().size();
    if (rich) {
      QTextDocument document;
      document.setDefaultFont(label->font());
      document.setDocumentMargin(0);
      document.setHtml(label->text());
      if (label->wordWrap()) document.setTextWidth(room.width());
      need = document.size().toSize();
      need.setWidth(label->wordWrap() ? 0 : int(document.idealWidth()));
    } else {
      // As wide as the text on one line unless it wraps; as high as the
      // program's own measure of a label's text asks.
      const QFontMetricsF metrics(label->font());
      need.setWidth(
          label->wordWrap()
              ? 0
              : int(std::ceil(
                    metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, label->text()).width())));
      need.setHeight(ExtensionRectControl::GetBestHeightTQR(label));
    }
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    const bool check = qobject_cast<const QCheckBox*>(button);
    const bool radio = qobject_cast<const QRadioButton*>(button);
    if (!check && !radio && !qobject_cast<const QPushButton*>(button)) return {};
    if (button->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
      if (push->autoDefault() || push->isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
      if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    }
    const QStyle::SubElement contents = check   ? QStyle::SE_CheckBoxContents
                                        : radio ? QStyle::SE_RadioButtonContents
                                                : QStyle::SE_PushButtonContents;
    room = button->style()->subElementRect(contents, &option, button).size();
    need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull()) need.rwidth() += button->iconSize().width();
  } else {
    return {};
  }
  if (need.width() <= room.width() && need.height() <= room.height()) return {};
  return QStringLiteral("%1: needs %2x%3, has %4x%5")
      .arg(Described(control))
      .arg(need.width())
      .arg(need.height())
      .arg(room.width())
      .arg(room.height());
}

class WindowsFitTheirTextTest : public AppTestBed {
 protected:
  void TearDown() override {
    QApplication::setFont(savedFont);
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }
  // The problems of every open window of the program.
  static QStringList Problems() {
    QStringList problems;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || !qobject_cast<WindowTQR*>(window)) continue;
      const QString name = QString::fromLatin1(window->metaObject()->className()) + ": ";
      QList<QWidget*> texts;
      for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || !Shown(control)) continue;
        const QString cut = Cut(control);
        if (!cut.isEmpty()) problems << name + cut;
        if (Windowing::ShowsText(control) && !control->isHidden()) texts << control;
      }
      // A control grown over its neighbour hides its text.
      for (qsizetype a = 0; a < texts.size(); ++a)
        for (qsizetype b = a + 1; b < texts.size(); ++b)
          if (texts[a]->parentWidget() == texts[b]->parentWidget() &&
              texts[a]->geometry().intersects(texts[b]->geometry()))
            problems << name + Described(texts[a]) + " overlaps " + Described(texts[b]);
    }
    for (const QString& line : GlobalMethods::DebugLog())
      if (line.startsWith(QStringLiteral("Invalid Control Height"))) problems << line;
    return problems;
  }
  static void CloseAll() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  const QFont savedFont = QApplication::font();
};

TEST_F(WindowsFitTheirTextTest, TheWindowsShowTheirWholeTextAtEachFontSize) {
  Startup::CachedDebugMode = true;  // the settings window with its Debug pane
  app->Opening();
  CloseAll();
  ASSERT_FALSE(CoreEngine::xConnectedDisplays.isEmpty());
  const auto show = [](WindowTQR* window) { window->Show(QString(), true); };
  const struct Opener {
    const char* window;
    std::function<void()> open;
  } openers[] = {
      {"welcome", [&] { show(new wndFirstLaunch()); }},
      {"settings", [] { CoreWhiteLabel::ShowPreferencesWindow(); }},
      {"information",
       [] { wndDetailedInformation::ShowForDisplay(CoreEngine::xConnectedDisplays.first()); }},
      {"resolution details",
       [] {
         const CGDisplayRef display = CoreEngine::xConnectedDisplays.first();
         wndResolutionDetails::ShowForMode(display, display->CurrentMode());
       }},
      {"confirmation",
       [&] {
         const CGDisplayRef display = CoreEngine::xConnectedDisplays.first();
         auto* window = new wndUnsafeResolution();
         window->Configure(display->xSourceDisplay, display->AvailableModes.first(),
                           display->AvailableModes.last());
         window->PrepareWindow();
         window->DiscardWithoutReverting();
         show(window);
       }},
      {"about", [] { wndAbout::ShowShared(); }},
      {"message box",
       [] {
         CoreBasicUI::MsgBoxTQR(
             QStringLiteral("The display report could not be saved. Please choose another "
                            "folder and try again."),
             false, false, false, nullptr);
       }},
      {"debug log", [] { wndDebugLog::DebugLogShow(); }},
      {"bug report", [] { BugReporter::ShowInteractiveBugReporter(); }},
      {"bug report for a crash",
       [&] {
         auto* prompt = new wndCrashPrompt();
         prompt->ConfigureControls();
         prompt->btnReport_Pressed();
       }},
      {"crash prompt",
       [&] {
         auto* prompt = new wndCrashPrompt();
         prompt->ConfigureControls();
         show(prompt);
       }},
      {"rating", [&] { show(new wndRate()); }},
      {"web notice",
       [&] {
         auto* notice = new wndWebNotice();
         notice->htmlMessage()->LoadTemporaryPageTQR(
             QStringLiteral("<p>Version 6.2 fixes the resolution list on docked laptops.</p>"));
         show(notice);
       }},
      {"update available",
       [&] {
         // Filled as the update check fills it from the service's reply.
         auto* update = new wndUpdateAvailable();
         update->lblWhatsNew()->setText(GlobalLocalization::LocalizeTQR(
             QStringLiteral("What's new in version ^0:"), {QStringLiteral("6.2.1")}));
         update->lblRequirements()->setText(QStringLiteral("Linux with X11, 64-bit"));
         update->htmlReleaseNotes()->LoadTemporaryPageTQR(
             QStringLiteral("<ul><li>Faster start</li></ul>"));
         show(update);
       }},
  };
  for (const int points : {0, 11, 14}) {
    QFont font = savedFont;
    if (points) font.setPointSize(points);
    QApplication::setFont(font);
    for (const Opener& opener : openers) {
      SCOPED_TRACE(testing::Message() << opener.window << " at " << font.pointSize() << " pt");
      GlobalMethods::ClearDebugLog();
      opener.open();
      const QStringList problems = Problems();
      EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
      CloseAll();
    }
  }
}

}  // namespace
