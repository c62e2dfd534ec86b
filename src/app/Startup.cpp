/*
 * Takes the program from its first start-up step to a running state and later lets go of what it
 * created. LoadEssentials must come first: it stores the options in xStartupOptions and claims the
 * single-instance guard, and its false return ends the start. StandardInitialize then loads the
 * preferences and runs its checks in turn, stopping at the first that fails. Finalize starts the
 * background services, and ReleaseTimers drops them at the end. What the guard reported is kept in
 * file-level variables, from which HandOverToRunningCopy builds its lines.
 */
#include "app/Startup.h"

#include <QApplication>
#include <cstdio>
#include <utility>

#include "BuildInfo.h"
#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/CoreWhiteLabel.h"
#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ServiceUrl.h"
#include "foundation/UniversalExtension.h"
#include "platform/bundle/ApplicationBundle.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/statusbar/StatusBar.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/BugReporter.h"
#include "services/LegacyUpdateEngine.h"
#include "services/RatingPrompt.h"
#include "services/TimerCheckWebGlobal.h"
#include "services/TimerUpdateDebugLog.h"
#include "services/WebNotices.h"
#include "services/wndCrashPrompt.h"
#include "ui/windows/MsgBoxTQR.h"

namespace Startup {

std::shared_ptr<StartupOptionsTQR> xStartupOptions;
bool ApplicationStartupHandled = false;
std::shared_ptr<TimerCheckWebGlobal> xTimerCheckGlobalWeb;
bool SparkleLoaded = false;
bool mSecondInstance = false;

namespace {
// The least free space on the startup disk, in bytes.
constexpr qint64 kMinimumFreeBytes = 10'000'000;
const QString kMaker = QStringLiteral("Tesmer Software, Inc.");

// Logs the line (when there is one) and shows header and description.
bool Fail(const QString& logLine, const QString& header, const QString& description) {
  if (!logLine.isEmpty()) CoreBasicUI::DebugLogTQR(logLine);
  CoreBasicUI::MsgBoxTQR(header + QStringLiteral("\n\n") + description, false, true, false,
                         nullptr);
  return false;
}

// Replaces every ^0 in the item's text with the product label: "About ^0" becomes "About " and the
// label. A missing item is skipped.
void ReplaceProductLabel(MenuItemTQR* item) {
  if (!item) return;
  item->SetText(
      item->Text().replace(QStringLiteral("^0"), QString::fromUtf8(BuildInfo::kProductLabel)));
}

void RemoveFromHelpMenu(MenuItemTQR* item) {
  if (item) CoreBasicUI::RemoveMenuItemTQR(RequiredMenuItem(HelpMenu()).SubMenu(), item);
}

// Whether the copy that holds the guard answered a later start, and why not.
bool mHolderAnswered = false;
QString mWhyUnanswered;

// Drops the remembered home folder and looks it up afresh, so the answer does not rest on an
// earlier lookup. When EnsureHomeFolderScope leaves xHomeStatic empty, the user's actual home
// takes its place. A path that exists but is no folder counts as unusable.
bool HomeFolderUsable() {
  GlobalMethods::xHomeStatic = FolderItem();
  GlobalMethods::xHomeURL = QUrl();
  GlobalMethods::xHomeWasAccessed = false;
  GlobalMethods::EnsureHomeFolderScope(nullptr, false);
  if (GlobalMethods::xHomeStatic.IsNone())
    GlobalMethods::xHomeStatic = GlobalMethods::UserHomeActualTQR();
  const FolderItem& home = GlobalMethods::xHomeStatic;
  return !home.IsNone() && home.Exists() && home.IsFolder();
}
}  // namespace

int HolderEndMs = 10000;

// Three outcomes: the guard is free and taken at once; the holder does not answer but lets go
// within HolderEndMs, and this start takes over; or the holder keeps it and mSecondInstance is
// set. A holder that answers is not waited for.
bool SingleInstanceRegisterMutex() {
  InstanceGuard& guard = Platform::instanceGuard();
  if (guard.Acquire()) return true;
  // A holder that is quitting (or too busy to answer) may be gone in a
  // moment: this start waits for it and runs in its place.
  mHolderAnswered = guard.AskRunningCopy();
  mWhyUnanswered = guard.WhyUnanswered();
  if (!mHolderAnswered && guard.AcquireOnceFree(HolderEndMs)) return true;
  // Continues the guard's own reason as one sentence. Dividing by 1000.0 keeps fractions: 10000
  // reads as "10 s", and 1500 would read as "1.5 s".
  if (!mHolderAnswered)
    mWhyUnanswered += QStringLiteral(", and it did not end within %1 s").arg(HolderEndMs / 1000.0);
  mSecondInstance = true;
  return false;
}

void SingleInstanceCloseMutex() { Platform::instanceGuard().Release(); }

// The first line is always present and says whether the running copy answered;
// HandOverToRunningCopy logs that one alone. The reason appears in parentheses only when the copy
// did not answer and a reason is given.
QStringList HandOverLines(bool answered, const QStringList& arguments, const QString& why) {
  const QString name = QString::fromLatin1(BuildInfo::kProductName);
  QStringList lines{
      answered
          ? name + QStringLiteral(" is already running on this display: its menu opens there.")
          : name + QStringLiteral(" is already running on this display, but it did not answer") +
                (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')) +
                QStringLiteral(". This start ends; quit the running copy (or end its process) to "
                               "start ") +
                name + QStringLiteral(" again.")};
  if (!arguments.isEmpty())
    lines << QStringLiteral("The arguments of this start were not used (") +
                 arguments.join(QLatin1Char(' ')) +
                 QStringLiteral(
                     "): the running copy goes on as it was started. Quit it first "
                     "to start ") +
                 name + QStringLiteral(" with them.");
  return lines;
}

int HandOverToRunningCopy(const QStringList& arguments) {
  // The lines of a copy that leaves at once; the debug log is the running
  // copy's, and only a failed hand-over is told there too.
  const QStringList lines = HandOverLines(mHolderAnswered, arguments, mWhyUnanswered);
  for (const QString& line : lines) std::fprintf(stderr, "%s\n", qUtf8Printable(line));
  if (mHolderAnswered) return 0;
  CoreBasicUI::DebugLogTQR(lines.first());
  return 1;
}

bool LoadEssentials(std::shared_ptr<StartupOptionsTQR> options) {
  xStartupOptions = std::move(options);
  if (!SingleInstanceRegisterMutex()) {
    if (mSecondInstance) {
      HandOverToRunningCopy();
      // The preferences are the running copy's to write.
      App::Current().QuitWithoutSaving = true;
      // The flag has to be set before this call: the hook wired in InstallHooks reads it when
      // asked, not in advance.
      GlobalMethods::ForceQuit();
    }
    return false;
  }
  CachedDebugMode = CorePreferences::GetPrefsBoolValue(QStringLiteral("ShowDebugMenu"), {}, true);
  GlobalMethods::MasterRandom =
      std::make_unique<QRandomGenerator>(QRandomGenerator::securelySeeded());
  CoreBasicUI::NSAppTQR = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Created only when none exists, so a repeated call does not leak the earlier timer.
  // ReleaseTimers deletes it.
  if (!CoreBasicUI::tmrUpdateDebugLog) CoreBasicUI::tmrUpdateDebugLog = new TimerUpdateDebugLog();
  BugReporter::Initialize();
  CoreBasicUI::DebugLogTQR(QStringLiteral("Sandbox: ") +
                           UniversalExtension::ToEnglishTQR(GlobalMethods::IsSandboxed()));
  CoreBasicUI::DebugLogTQR(QStringLiteral("Retail Version: Yes"));
  return true;
}

bool StandardInitialize() {
  // The product's name goes into the Help items before any message can show
  // them.
  ChangeApplicationMenuBar([] {
    ReplaceProductLabel(HelpAbout());
    ReplaceProductLabel(HelpHelp());
  });
  CorePreferences::Load();
  CoreBasicUI::DebugLogTQR(QStringLiteral("Debugging Enabled: ") +
                           UniversalExtension::ToEnglishTQR(GlobalMethods::DebuggingEnabledTQR()));

  // A free space the system cannot tell is no reason to refuse to start.
  const VolumeInfo boot = Platform::systemInfo().BootVolume();
  if (boot.freeBytes >= 0 && boot.freeBytes < kMinimumFreeBytes)
    return Fail(QStringLiteral("Failed to launch: Insufficient boot volume free disk space!"),
                QStringLiteral("A minium of 100 MB of free hard drive space is required on the "
                               "startup disk \"") +
                    boot.name + QStringLiteral("\" to use ") +
                    QString::fromUtf8(BuildInfo::kProductLabel) + QStringLiteral("."),
                QStringLiteral("Please free up disk space and try again."));

  CoreWhiteLabel::xWebNoticeChecker = std::make_shared<WebNotices>();

  if (xStartupOptions && !xStartupOptions->HasOnlineHelp) {
    ChangeApplicationMenuBar([] {
      RemoveFromHelpMenu(HelpHelp());
      RemoveFromHelpMenu(HelpDividerSection4());
    });
  }

  const FolderItem executable(Platform::applicationBundle().ExecutablePath());
  if (executable.IsNone() || !executable.Exists()) {
    const QString sentence = QStringLiteral(
        "This application was unable to find the executable file from where it was launched.");
    return Fail(
        sentence, sentence,
        QStringLiteral("Please report this error to ") + kMaker +
            QStringLiteral(" along with details about the installation of this application."));
  }

  if (!Platform::applicationBundle().BuildDate().isValid()) {
    const QString sentence = QStringLiteral("Unable to determine build date for this application.");
    return Fail(sentence, sentence, QStringLiteral("Please redownload this program."));
  }

  if (!HomeFolderUsable())
    return Fail(
        {},
        QString::fromUtf8(BuildInfo::kProductLabel) +
            QStringLiteral(" could not launch because the home folder could not be accessed."),
        QStringLiteral("If this is a sandbox build, you must grant access to your Home folder."));

  StandardInitialize_ConfigureSU();
  CoreWhiteLabel::StartupExtras();
  return true;
}

// Leaves either an update engine or a Help menu without the update item, never both. Missing
// options count as updates not allowed.
void StandardInitialize_ConfigureSU() {
  if (xStartupOptions && xStartupOptions->UpdateCheckingAllowed) {
    CoreBasicUI::xUpdateChecker = std::make_shared<LegacyUpdateEngine>();
    return;
  }
  ChangeApplicationMenuBar([] { RemoveFromHelpMenu(HelpCheckforUpdates()); });
}

void Finalize() {
  xTimerCheckGlobalWeb = std::make_shared<TimerCheckWebGlobal>();
  // A null xStartupOptions falls back to the defaults of StartupOptionsTQR, which allow update
  // checks, notices and the rating prompt.
  const StartupOptionsTQR options = xStartupOptions ? *xStartupOptions : StartupOptionsTQR();
  // A build without the maker's service asks no server: no check, no notices
  // and no timer that would ask again.
  const bool service = ServiceUrl::HasService();
  const bool checkUpdates =
      CorePreferences::GetPrefsBoolValue(QStringLiteral("CheckUpdatesAtStartup"), {}, false) &&
      options.UpdateCheckingAllowed && service;
  // This preference switches the check off, so it enters negated: a stored true stops the notices
  // even when the options and the service allow them.
  const bool checkNotices =
      options.WebNoticeCheckingAllowed && service &&
      !CorePreferences::GetPrefsBoolValue(QStringLiteral("WebNoticesCheckDisabled"), {}, false);
  if (options.AllowAskToRate) CoreBasicUI::AskToRate();
  // The checks load the network and TLS stack: not before the icon shows.
  Platform::statusBar().WhenShown([checkUpdates, checkNotices] {
    // The callback may come after Finalize has returned, hence the two flags captured by value. If
    // ReleaseTimers has run by then, the empty pointer stops the checks before they use services
    // it has dropped.
    if (!xTimerCheckGlobalWeb) return;
    if (checkUpdates) CoreBasicUI::ShowCheckForUpdates(QString(), true);
    if (checkNotices) {
      CoreWhiteLabel::CheckForWebNotices();
      // 43,200,000 ms divided by 3,600,000 ms an hour gives 12 hours. Without notice checks the
      // timer exists, but this function gives it no period or repeating mode.
      xTimerCheckGlobalWeb->SetPeriod(43'200'000);
      xTimerCheckGlobalWeb->SetRunMode(Scheduler::Timer::Mode::Multiple);
    }
  });
  // Set before EventLoadedPrefs, so that step already finds the start-up marked as finished.
  ApplicationStartupHandled = true;
  App::Current().EventLoadedPrefs();
  BugReporter::CrashLogCheck();
  // Either sign alone opens the prompt. CrashLogCheck comes first so that what it finds can count
  // here.
  if (!BugReporter::PendingCrashText().isEmpty() || BugReporter::HasUnreportedDirtyShutdown()) {
    auto* prompt = new wndCrashPrompt();
    prompt->ConfigureControls();
    prompt->Show(QString(), false);
  }
}

void ReleaseTimers() {
  // Goes first: a WhenShown callback that comes later finds the pointer empty and starts no check.
  xTimerCheckGlobalWeb.reset();
  // A request still running is aborted while the network it runs on exists.
  CoreWhiteLabel::xWebNoticeChecker.reset();
  CoreBasicUI::xUpdateChecker.reset();
  // The exchange clears the shared pointer before the object is deleted, so no dangling address is
  // left in it. A second call deletes null, which does nothing.
  delete std::exchange(CoreBasicUI::tmrUpdateDebugLog, nullptr);
}

}  // namespace Startup
