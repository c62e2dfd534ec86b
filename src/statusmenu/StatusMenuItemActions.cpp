/*
 * Carries a chosen menu item from the click to its effect. QueueAction filters the request and
 * posts it as a payload, DispatchAction holds that payload back while the menu tracks, and
 * PerformAction then splits by the sign of the tag. Negative tags are looked up in a table of
 * global actions; positive ones go to a switch on the display action code, after the display has
 * been found again. Exceptions from either branch travel up to DispatchAction, which turns them
 * into a log line and an alert.
 */
#include "statusmenu/StatusMenuItemActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/CoreWhiteLabel.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "display/CoreEngine.h"
#include "platform/display/DisplayServices.h"
#include "platform/launcher/AppLauncher.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/DisplayTools.h"
#include "statusmenu/MenuActionCodes.h"
#include "statusmenu/MenuAlert.h"
#include "statusmenu/MyCocoaStatusItemMBS.h"
#include "statusmenu/StatusMenuItem.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"

namespace StatusMenuItem {
namespace {

constexpr qint64 kQueueDelayMs = 1;
constexpr qint64 kTrackingRetryMs = 20;

const QString kNoLongerConnected = QStringLiteral(
    "That display is no longer connected. Choose another display from the Lumetra menu in the "
    "system tray.");

// The lambda holds its own copy of the payload, so the mode reference stays alive even if the menu
// it came from has been replaced. First posts and retries share one key, which lets RemoveMenu
// cancel both.
void Schedule(qint64 delayMs, const MenuActionPayload& payload) {
  Scheduler::CallLater(delayMs, DispatchActionKey(), [payload] { DispatchAction(payload); });
}

// What each global tag does, and whether the application comes to the front
// first (for the actions that open a window of their own).
struct GlobalAction {
  // Must be negative: PerformAction sends no other tag to this table.
  qint64 tag;
  bool activate;
  void (*perform)();
};

// The lambdas must stay free of captures to convert to the plain function pointer. Those that use
// windowOpeners() fetch it when the action runs, so openers installed after start-up of this table
// still take effect.
const GlobalAction kGlobalActions[] = {
    {MenuTag::kAbout, true, &CoreBasicUI::ShowAboutWindow},
    {MenuTag::kCheckForUpdates, true,
     [] { CoreBasicUI::windowOpeners().showCheckForUpdates(QString(), false); }},
    {MenuTag::kHelp, false, &CoreWhiteLabel::ShowOnlineHelp},
    {MenuTag::kQuit, false, [] { App::Current().QuitFromUser(); }},
    {MenuTag::kSettings, true, &CoreWhiteLabel::ShowPreferencesWindow},
    {MenuTag::kRescanDisplays, false, [] { CoreEngine::UpdateInternalDisplayDB(true); }},
    {MenuTag::kRestoreColorSync, false,
     [] { Platform::displayServices().RestoreColorSyncSettings(); }},
    {MenuTag::kContactSupport, true, [] { CoreBasicUI::windowOpeners().showBugReporter(); }},
    {MenuTag::kDebugLog, true, &CoreBasicUI::DebugLogShow},
    {MenuTag::kReleaseNotes, true, &CoreWhiteLabel::ShowReleaseNotes},
    {MenuTag::kDisplaysSettings, false, &DisplayTools::OpenDisplaySettings},
    {MenuTag::kColorSyncUtility, false, &DisplayTools::OpenColorSyncUtility},
    {MenuTag::kSystemInformation, false, &DisplayTools::OpenSystemInformation},
    {MenuTag::kCopyAllDisplayInformation, false, &DisplayTools::CopyAllDisplayInformation},
    {MenuTag::kExportAllDisplayInformation, false, &DisplayTools::ExportAllDisplayInformation},
};

// The first matching row wins and ends the search; a tag without a row does nothing.
void PerformGlobalAction(qint64 tag) {
  for (const GlobalAction& action : kGlobalActions) {
    if (action.tag != tag) continue;
    if (action.activate) CoreBasicUI::ActivateApplication();
    action.perform();
    return;
  }
}

void CopyDisplayInformation(const CGDisplayRef& display) {
  QString text = display->DisplayName();
  // Without a readable current mode this line is left out and the text goes on with the built-in
  // and main display lines.
  if (const CGDisplayModeRef current = display->CurrentMode())
    text += u'\n' + current->DisplayResolution() + QStringLiteral(" · ") + ModeCaption(current);
  if (display->IsBuiltin) text += QStringLiteral("\nBuilt-in display");
  if (display->IsMain) text += QStringLiteral("\nMain display");
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Raised so that DispatchAction reports it; a silent return would look like a successful copy.
  if (!clipboard) throw UnsupportedOperationException(QStringLiteral("there is no clipboard"));
  clipboard->setText(text, QClipboard::Clipboard);
}

void PerformDisplayAction(qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  const qint64 position = CoreEngine::ReturnArrayPosForDisplayUID(displayUID);
  // Covers a failed lookup as well as an index past the end, so the list access below stays within
  // bounds.
  if (position < 0 || position >= CoreEngine::xConnectedDisplays.size()) {
    ShowMenuAlert(kNoLongerConnected);
    return;
  }
  const CGDisplayRef listed = CoreEngine::xConnectedDisplays[position];
  if (!listed) return;
  // The menu may be older than the last change: act only on what is online now.
  const CGDisplayRef display = CoreEngine::ResolveDisplay(listed);
  if (!display) {
    ShowMenuAlert(kNoLongerConnected);
    return;
  }
  switch (action) {
    case DisplayAction::kDetailedInformation:
      displayWindowOpeners().showInformation(display);
      break;
    case DisplayAction::kCopyDisplayInformation:
      CopyDisplayInformation(display);
      break;
    case DisplayAction::kToggleFavorite:
      // Without a mode there is nothing to toggle, and the choice ends without a message; the
      // details and apply cases do the same.
      if (mode) DisplayFavorites::Toggle(display, mode);
      break;
    case DisplayAction::kClearFavorites:
      DisplayFavorites::Clear(display);
      break;
    case DisplayAction::kModeDetails:
      if (mode) ShowResolutionDetails(display, mode);
      break;
    case DisplayAction::kApply:
      if (mode) ApplyResolution(display, mode);
      break;
    default:
      // A code of 0 or above that has no case of its own applies the mode handed over, just as
      // kApply does; the number is not used as an index. An unlisted negative code, such as the
      // payload's default of -1, falls through without effect.
      if (action >= 0 && mode) ApplyResolution(display, mode);
      break;
  }
}

// The exact cause goes to the log, while the user sees a general text without it.
void ReportFailure(const QString& message) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra menu action failed: ") + message);
  ShowMenuAlert(
      QStringLiteral("Lumetra could not complete that action. Please try again. If this continues, "
                     "contact Tesmer Support from Help and Support."));
}

}  // namespace

void QueueAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  if (tag == 0 || !eStatusItem) return;
  const MenuActionPayload payload{tag, displayUID, action, mode};
  // Only display actions need a session number: tag 5 with displayUID 0 is dropped here, tag -5
  // with displayUID 0 is queued.
  if (tag > 0 && displayUID <= 0) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Ignored a stale Lumetra menu action."));
    return;
  }
  Schedule(kQueueDelayMs, payload);
}

void DispatchAction(const MenuActionPayload& payload) {
  // Checked again because the status item may have gone since the action was queued, and the next
  // line dereferences it.
  if (!eStatusItem) return;
  if (eStatusItem->IsTracking) {
    // The same payload is posted again for as long as tracking lasts, so the choice is delayed and
    // not lost.
    Schedule(kTrackingRetryMs, payload);
    return;
  }
  // Runs from the event loop: nothing may pass out of here.
  try {
    // The field modeIndex carries the display action code, and arrives in PerformAction as its
    // action argument.
    PerformAction(payload.tag, payload.displayUID, payload.modeIndex, payload.mode);
  } catch (const std::exception& e) {
    ReportFailure(FailureMessage(e));
  } catch (...) {
    ReportFailure(QStringLiteral("an unknown error"));
  }
}

void PerformAction(qint64 tag, qint64 displayUID, qint64 action, const CGDisplayModeRef& mode) {
  if (tag < 0)
    PerformGlobalAction(tag);
  else if (tag > 0)
    PerformDisplayAction(displayUID, action, mode);
}

}  // namespace StatusMenuItem
