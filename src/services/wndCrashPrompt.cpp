/*
 * Lays out the prompt that follows a crash or an unclean end, fills it with the pending crash text
 * and acts on the three buttons. The constructor builds and names the controls, and the accessors
 * find them again by those names. ConfigureControls then puts in the product's name and gathers
 * the crash files and their text, which btnReport_Pressed passes to a new report window. All three
 * buttons close the prompt; what differs is the window that opens, if one does.
 */
#include "services/wndCrashPrompt.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "app/SystemFonts.h"
#include "foundation/GlobalMethods.h"
#include "services/BugReporter.h"
#include "services/ServiceWindowParts.h"
#include "services/bugreport/ccBugReporter.h"
#include "services/wndBugReporterInteractive.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/windowing/EdgeLocks.h"

namespace {
constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;

QLabel* Label(const QString& text) {
  auto* label = new QLabel(text);
  // Plain text keeps Qt from reading angle brackets in a caption as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}
}  // namespace

wndCrashPrompt::wndCrashPrompt() {
  setWindowTitle(QStringLiteral("Report Crash"));
  setMinimumSize(600, 500);
  setMaximumSize(32000, 32000);
  // The content area of the window; its controls follow its size, and on a
  // screen too small for the window it scrolls.
  LockedPage* pane = ServiceWindowParts::AddLockedPage(this, QSize(600, 500), true);
  resize(600, 500);
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);

  // Names the control for the accessors and places it by its rectangle on the 600 by 500 design.
  // The locks name the edges it keeps its distance from: btnReport ends at 500 + 80 = 580, so
  // locked right and bottom it stays 20 from the right edge as the window widens.
  auto place = [pane](QWidget* control, const char* name, QRect design, int locks) {
    control->setObjectName(QString::fromLatin1(name));
    pane->Place(control, design, locks);
  };
  auto* icon = new ApplicationIconCanvas;
  icon->setFocusPolicy(Qt::NoFocus);
  place(icon, "cvsAppIcon", {20, 14, 64, 64}, L | T);
  // The ^0 stands in this text until ConfigureControls replaces it.
  QLabel* big = Label(QStringLiteral(
      "^0 reported a crash last time it was run. Would you like to report this crash?"));
  QFont bold = big->font();
  bold.setBold(true);
  big->setFont(bold);
  place(big, "lblBigInfo", {96, 14, 484, 34}, L | T | R);
  QLabel* small = Label(QStringLiteral(
      "When reporting a crash, please include the exact steps necessary to reproduce this bug or "
      "we may not be able to isolate and fix it!"));
  small->setFont(SystemFonts::Small());
  place(small, "lblSmallInfo", {96, 60, 472, 28}, L | T | R);
  auto* preview = new TextAreaUndo;
  preview->setReadOnly(true);
  // Tab moves the focus on instead of going to the text area, so the keyboard can leave the
  // preview.
  preview->setTabChangesFocus(true);
  place(preview, "txtCrashLog", {96, 100, 484, 348}, L | T | R | B);
  auto* ignore = new QPushButton(QStringLiteral("Ignore"));
  place(ignore, "btnIgnore", {412, 460, 76, 20}, R | B);
  auto* report = new QPushButton(QStringLiteral("Report"));
  // In a plain window this does not make Return press the button; the shortcuts below do that.
  report->setDefault(true);
  place(report, "btnReport", {500, 460, 80, 20}, R | B);
  auto* debugLog = new QPushButton(QStringLiteral("Show Debug Log"));
  place(debugLog, "btnShowDebugLog", {96, 460, 131, 20}, L | B);
  // Set after the placing, because Qt links only widgets that share a window. The buttons come
  // before the preview, although the preview lies above them.
  setTabOrder(big, small);
  setTabOrder(small, ignore);
  setTabOrder(ignore, report);
  setTabOrder(report, debugLog);
  setTabOrder(debugLog, preview);
  pane->HoldControlsApart();

  // Needs txtCrashLog placed and named already, since it finds the control by name and uses it
  // unchecked.
  txtCrashLog_Opening();
  connect(report, &QPushButton::clicked, this, [this] { btnReport_Pressed(); });
  connect(ignore, &QPushButton::clicked, this, [this] { btnIgnore_Pressed(); });
  connect(debugLog, &QPushButton::clicked, this, [this] { btnShowDebugLog_Pressed(); });
  // Report is the default button and Ignore the one Escape presses.
  for (int key : {Qt::Key_Return, Qt::Key_Enter})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, report,
            &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, ignore,
          &QPushButton::click);
  ServiceWindowParts::CentreOnMainScreen(this);
}

// The names in this accessor and the ones after it must match those given in the constructor:
// findChild returns null for an unknown name, and the methods here use the results without a test.
ApplicationIconCanvas* wndCrashPrompt::cvsAppIcon() const {
  return findChild<ApplicationIconCanvas*>(QStringLiteral("cvsAppIcon"));
}
QLabel* wndCrashPrompt::lblBigInfo() const {
  return findChild<QLabel*>(QStringLiteral("lblBigInfo"));
}
QLabel* wndCrashPrompt::lblSmallInfo() const {
  return findChild<QLabel*>(QStringLiteral("lblSmallInfo"));
}
QPushButton* wndCrashPrompt::btnReport() const {
  return findChild<QPushButton*>(QStringLiteral("btnReport"));
}
QPushButton* wndCrashPrompt::btnIgnore() const {
  return findChild<QPushButton*>(QStringLiteral("btnIgnore"));
}
QPushButton* wndCrashPrompt::btnShowDebugLog() const {
  return findChild<QPushButton*>(QStringLiteral("btnShowDebugLog"));
}
TextAreaUndo* wndCrashPrompt::txtCrashLog() const {
  return findChild<TextAreaUndo*>(QStringLiteral("txtCrashLog"));
}

void wndCrashPrompt::ConfigureControls() {
  lblBigInfo()->setText(lblBigInfo()->text().replace(QStringLiteral("^0"),
                                                     QString::fromUtf8(BuildInfo::kProductLabel)));
  SourceCrashReports = std::make_shared<QList<FolderItem>>(BugReporter::PendingCrashFiles());
  QString text = BugReporter::PendingCrashText();
  // Without crash text this explanation takes its place, both in the preview and in what Report
  // hands on, as both are taken from the same variable.
  if (text.isEmpty()) {
    text = QStringLiteral(
        "The previous session ended unexpectedly. No application crash log was available.\n\n"
        "An unexpected shutdown can also be caused by the app being forced to quit or a power "
        "interruption.");
    if (GlobalMethods::IsSandboxed())
      text += QStringLiteral(
          "\n\nThe system's diagnostic reports are outside this app's sandbox. They are not "
          "accessed "
          "automatically.");
  }
  // Kept before PreviewText is applied, so whatever is done to the text for display leaves the
  // reported text alone.
  CrashReportContents = text;
  // Long lines of the crash text wrap, so it reads without scrolling sideways.
  txtCrashLog()->SetLogText(ccBugReporter::PreviewText(text));
}

void wndCrashPrompt::btnReport_Pressed() {
  auto* window = new wndBugReporterInteractive();
  ccBugReporter* form = window->myBugReporter();
  // The crash text, files and style are set before the form's ConfigureControls runs, so that they
  // are in place for it. The new window is shown before this one closes, so the user is not left
  // without either in between.
  form->TheCrashLog = CrashReportContents;
  form->SourceCrashReports = SourceCrashReports;
  form->ReporterStyle = 1;
  form->ConfigureControls();
  window->Show(QString(), false);
  close();
}

void wndCrashPrompt::btnIgnore_Pressed() { close(); }

void wndCrashPrompt::btnShowDebugLog_Pressed() {
  // Nothing of this window is used after close(), so the debug log opens whatever becomes of the
  // prompt.
  close();
  CoreBasicUI::DebugLogShow();
}

void wndCrashPrompt::txtCrashLog_Opening() {
  // Starts from the control's own font and changes only the family, so size and weight stay as
  // they were.
  QFont font = txtCrashLog()->font();
  font.setFamily(GlobalMethods::GetFixedWidthSystemFont());
  txtCrashLog()->setFont(font);
}
