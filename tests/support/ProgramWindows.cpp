/*
 * Keeps a table of named openers, one for each way a window is brought up, and the helpers that
 * let a test go through what such a window holds. An entry's opener either builds the window
 * itself or calls the program's own entry point and then looks the result up among the open
 * windows. The class helpers give two sets of names, one read from the header text and one from
 * live widgets, which a test can hold against each other. Openers that use a display need the
 * engine's list of connected displays to be filled first.
 */
#include "support/ProgramWindows.h"

#include <cxxabi.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>
#include <cstdlib>
#include <typeinfo>

#include "app/CoreWhiteLabel.h"
#include "display/CoreEngine.h"
#include "foundation/GlobalLocalization.h"
#include "services/BugReporter.h"
#include "services/debuglog/wndDebugLog.h"
#include "services/wndBugReporterInteractive.h"
#include "services/wndCrashPrompt.h"
#include "services/wndRate.h"
#include "services/wndUpdateAvailable.h"
#include "services/wndVersionHistory.h"
#include "services/wndWebNotice.h"
#include "support/ViewerPages.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndFirstLaunch.h"
#include "ui/windows/wndMsgBox.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace ProgramWindows {
namespace {

// Gives back the pointer it got, so that an opener can create, show and return a window in one
// expression.
WindowTQR* Shown(WindowTQR* window) {
  window->Show(QString(), true);
  return window;
}

// The front-most open window of the class, once an opener showed it.
template <class Kind>
WindowTQR* Opened() {
  // The window list comes first because it is ordered, so with two open windows of one class the
  // front one is taken. An entry whose object is gone reads as null, and the cast then fails
  // harmlessly.
  for (const QPointer<QObject>& listed : WindowList::FrontToBack())
    if (auto* window = qobject_cast<Kind*>(listed.data()); window && window->isVisible())
      return window;
  // A window that is not in the list can still be found among Qt's top-level widgets, which come
  // in no stacking order.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Kind*>(widget); window && window->isVisible()) return window;
  // Null tells the test that the opener left no visible window of this class.
  return nullptr;
}

// Delivers what is already posted, then handles pending events, so that layout and visibility are
// current before anything is looked at.
void Settle() {
  QApplication::sendPostedEvents();
  QApplication::processEvents();
}

// typeid gives the mangled name, such as "8wndAbout", while the sources say "wndAbout"; both sides
// must be spelled alike to be compared. A name that cannot be demangled is returned as it came.
QString Demangled(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  const QString result = QString::fromLatin1(status == 0 && plain ? plain : name);
  // The demangler allocates its result with malloc, so it is freed here, after the copy into the
  // QString; freeing null does nothing.
  std::free(plain);
  return result;
}

}  // namespace

// Built at the first call and kept for the run. Building it opens nothing: a window comes up only
// when a test calls an entry's open, and again at each further call.
const QList<Window>& All() {
  static const QList<Window> windows = {
      {"welcome",
       [] {
         auto* welcome = new wndFirstLaunch();
         welcome->ConfigureControls();
         return Shown(welcome);
       },
       false, true},
      {"settings",
       [] {
         CoreWhiteLabel::ShowPreferencesWindow();
         return Opened<wndPreferences>();
       },
       true, true},
      {"information",
       [] {
         // first() requires a non-empty list, so a display must be connected before this entry is
         // opened.
         wndDetailedInformation::ShowForDisplay(CoreEngine::xConnectedDisplays.first());
         return Opened<wndDetailedInformation>();
       },
       true, false},
      {"resolution details",
       [] {
         const CGDisplayRef display = CoreEngine::xConnectedDisplays.first();
         wndResolutionDetails::ShowForMode(display, display->CurrentMode());
         return Opened<wndResolutionDetails>();
       },
       true, false},
      {"confirmation",
       [] {
         const CGDisplayRef display = CoreEngine::xConnectedDisplays.first();
         auto* window = new wndUnsafeResolution();
         // The first and last available modes serve as the two modes of the question; the list
         // must not be empty, and with a single mode both are the same.
         window->Configure(display->xSourceDisplay, display->AvailableModes.first(),
                           display->AvailableModes.last());
         window->PrepareWindow();
         window->DiscardWithoutReverting();
         // Its own show, as the opener's: it then goes when it closes.
         window->Show(QString(), true);
         return window;
       },
       false, true},
      {"About",
       [] {
         wndAbout::ShowShared();
         return Opened<wndAbout>();
       },
       false, true},
      {"message box",
       [] {
         CoreBasicUI::MsgBoxTQR(
             QStringLiteral("The display report could not be saved. Please choose another "
                            "folder and try again."),
             false, false, false, nullptr);
         return Opened<wndMsgBox>();
       },
       false, true},
      // The modal box and the sheet block while shown: shown here unfilled.
      {"modal message box", [] { return Shown(new wndMsgBoxModal()); }, false, true, false},
      {"message sheet", [] { return Shown(new wndMsgBoxSheet()); }, false, true, false},
      {"debug log",
       [] {
         wndDebugLog::DebugLogShow();
         return Opened<wndDebugLog>();
       },
       true, false},
      {"bug report",
       [] {
         BugReporter::ShowInteractiveBugReporter();
         return Opened<wndBugReporterInteractive>();
       },
       true, false},
      {"bug report for a crash",
       [] {
         auto* prompt = new wndCrashPrompt();
         prompt->ConfigureControls();
         // Runs the button's handler directly, without showing the prompt here; the window
         // returned is the reporter, not the prompt.
         prompt->btnReport_Pressed();
         return Opened<wndBugReporterInteractive>();
       },
       true, false},
      {"crash prompt",
       [] {
         auto* prompt = new wndCrashPrompt();
         prompt->ConfigureControls();
         return Shown(prompt);
       },
       false, false},
      {"rating", [] { return Shown(new wndRate()); }, false, true},
      {"web notice",
       [] {
         auto* notice = new wndWebNotice();
         notice->htmlMessage()->LoadTemporaryPageTQR(
             QStringLiteral("<p>Version 6.2 fixes the resolution list on docked laptops.</p>"));
         Shown(notice);
         PageShows(notice->htmlMessage());
         return notice;
       },
       false, false},
      {"update available",
       [] {
         // Filled as the update check fills it from the service's reply.
         auto* update = new wndUpdateAvailable();
         update->lblWhatsNew()->setText(GlobalLocalization::LocalizeTQR(
             QStringLiteral("What's new in version ^0:"), {QStringLiteral("6.2.1")}));
         update->lblRequirements()->setText(QStringLiteral("Linux with X11, 64-bit"));
         update->htmlReleaseNotes()->LoadTemporaryPageTQR(
             QStringLiteral("<ul><li>Faster start</li></ul>"));
         Shown(update);
         PageShows(update->htmlReleaseNotes());
         return update;
       },
       false, false},
      {"version history",
       [] {
         wndVersionHistory::ShowShared(QUrl());
         return Opened<wndVersionHistory>();
       },
       false, false},
  };
  return windows;
}

// Windows other than the settings are walked once under an empty name, so a tab there is reported
// as " > " and its text, and a window without visible tab panels as an empty string.
void ForEachPage(WindowTQR* window, const std::function<void(const QString& page)>& look) {
  const auto tabs = [&](const QString& where) {
    Settle();
    bool any = false;
    for (QTabWidget* panel : window->findChildren<QTabWidget*>()) {
      if (!panel->isVisible()) continue;  // on a page not in front
      any = true;
      const int was = panel->currentIndex();
      for (int tab = 0; tab < panel->count(); ++tab) {
        if (!panel->isTabVisible(tab)) continue;
        panel->setCurrentIndex(tab);
        Settle();
        look(where + QStringLiteral(" > ") + panel->tabText(tab));
      }
      // Puts the panel back on the tab it had, so that the visibility test of the next panel sees
      // the window as it was.
      panel->setCurrentIndex(was);
    }
    // Without a visible tab panel the page itself is the only thing to look at, so look still runs
    // once.
    if (!any) look(where);
  };
  if (auto* settings = qobject_cast<wndPreferences*>(window)) {
    // The walk below includes the debug pane, so a window without it gets the flag, and then its
    // toolbar set up again. The flag stays set afterwards.
    if (!settings->mHasDebug) {
      settings->mHasDebug = true;
      settings->ToolbarInitialize();
    }
    for (int pane : {wndPreferences::kGeneral, wndPreferences::kUpdates, wndPreferences::kDebug}) {
      settings->ChangeTitle(pane, false);
      // The title is read after the switch, so it names the pane now in front.
      tabs(settings->windowTitle());
    }
    return;
  }
  tabs(QString());
}

// Works on the text of the headers, so a class counts even if no test ever creates it. Only public
// inheritance written in the class's own declaration is recognised.
QSet<QString> ClassesInSources() {
  // class Name [final] : public Base
  static const QRegularExpression derived(
      QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))"));
  // From each class name to the base named first in its declaration.
  QHash<QString, QString> baseOf;
  QDirIterator files(QStringLiteral(LUMETRA_SOURCE_DIR "/src"), {QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto match = derived.globalMatch(text); match.hasNext();) {
      const QRegularExpressionMatch found = match.next();
      baseOf.insert(found.captured(1), found.captured(2));
    }
  }
  // Climbs from a class through its bases. A base not declared in these headers gives an empty
  // name and ends the climb, and the limit of ten names ends it even if the names form a circle.
  const auto isWindowOrPane = [&](QString name) {
    for (int depth = 0; depth < 10 && !name.isEmpty(); ++depth) {
      if (name == u"WindowTQR" || name == u"ContainerTQR") return true;
      name = baseOf.value(name);
    }
    return false;
  };
  // Filled completely before base classes are taken out, because the hash yields its entries in no
  // particular order.
  QSet<QString> classes;
  for (auto entry = baseOf.cbegin(); entry != baseOf.cend(); ++entry)
    if (isWindowOrPane(entry.key())) classes << entry.key();
  // A class others derive from is shown through them.
  for (auto entry = baseOf.cbegin(); entry != baseOf.cend(); ++entry)
    if (classes.contains(entry.key())) classes.remove(entry.value());
  return classes;
}

// typeid on the dereferenced pointer gives the class the object was created as, not QWidget, so
// the window must not be null. Qt's own widget classes land in the set too.
QSet<QString> ClassesShownBy(const QWidget* window) {
  QSet<QString> classes{Demangled(typeid(*window).name())};
  for (const QWidget* widget : window->findChildren<QWidget*>())
    classes << Demangled(typeid(*widget).name());
  return classes;
}

// Goes by explicit hiding, not by what is on screen, and stops below the window, whose own state
// does not count. A stacked widget hides the pages not in front, so a hidden widget directly
// inside one is excused; any other hidden ancestor makes the answer false.
bool ShownWithItsWindow(const QWidget* control) {
  for (const QWidget* widget = control; widget && !widget->isWindow();
       widget = widget->parentWidget()) {
    if (!widget->isHidden()) continue;
    if (!qobject_cast<const QStackedWidget*>(widget->parentWidget())) return false;
  }
  return true;
}

// Deferred deletions are asked for by type, since outside a running event loop Qt does not carry
// them out by ordinary event processing. Without this, closed windows could still turn up in the
// next test.
void CloseAll() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace ProgramWindows
