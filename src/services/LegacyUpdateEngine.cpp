/*
 * Runs the software update check: asks the update service for an XML feed, compares the posted
 * version with the running one and, when the feed is newer, opens a window with the release notes.
 * ShowCheckForUpdates starts the request, and the reply comes back through the handlers set in the
 * constructor to ParsePage, whose one-line outcome is stored in the preferences with the time. A
 * failed request takes the OnError path and stores a line and time under the same keys.
 * showAllNotices, set just before the request, decides along the whole path whether the user sees
 * message boxes or the check stays silent.
 */
#include "services/LegacyUpdateEngine.h"

#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "foundation/BoundedText.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalLocalization.h"
#include "foundation/GlobalMethods.h"
#include "foundation/OffMainThread.h"
#include "foundation/ServiceUrl.h"
#include "io/NetworkFailureText.h"
#include "io/XMLData.h"
#include "platform/network/NetworkStatus.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/wndUpdateAvailable.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/PrefsPanes.h"

namespace {

const QString kChecking = QStringLiteral("Checking...");
// This key and the next are written as a pair, in OnError and in Handled, so the stored sentence
// and the stored time belong to the same check.
const QString kLastMsg = QStringLiteral("SoftwareUpdateLastMsg");
const QString kLastCheck = QStringLiteral("SoftwareUpdateLastCheck");
// The Updates pane's one line after a failed check; the box says more.
const QString kUnreachableLine = QStringLiteral("The update service could not be reached.");
// Chosen when the request failed although the service had answered, which keeps it apart from a
// service that was not reached.
const QString kUnusableLine = QStringLiteral("The update service's answer could not be used.");
const QString kInstallationLine =
    QStringLiteral("Lumetra's installation changed: restart or reinstall it.");

void Box(const QString& text) { CoreBasicUI::MsgBoxTQR(text, false, true, false, nullptr); }

// Callers pass the same sentence that ParsePage returns, so the box and the stored line agree.
void ResultBox(const QString& outcome) {
  Box(QStringLiteral("Software Update check has been run.\n\n") + outcome);
}

// The style of the maker's release-notes fragments.
const char* const kReleaseNotesStyle =
    ".releasenotes{box-sizing:border-box;margin:16px 0;padding:0;width:100%;border:none;"
    "border-radius:12px;overflow:hidden;background:#f9f9f9;box-shadow:0 4px 8px rgba(0,0,0,0.1);}"
    ".releasenotes table{border-collapse:collapse;width:100%;margin:0;padding:0;"
    "box-sizing:border-box;}"
    ".releasenotes td,.releasenotes th{font-family:'Roboto',Arial,sans-serif;font-size:0.875rem;"
    "color:#333;vertical-align:middle;padding:12px;text-align:left;white-space:normal;}"
    ".releasenotes table tr:first-of-type td{background:#cc0000;color:#fff !important;"
    "font-weight:bold;text-align:center;font-size:1.25rem;}"
    ".releasenotes tr:nth-child(odd){background:#f7f7f7;}"
    ".releasenotes tr:nth-child(even){background:#fff;}"
    ".releasenotes tr:hover{background:#ffe6e6;transition:background-color 0.3s;}"
    ".releasenotes td:first-child:not([colspan='2']){font-weight:600;text-align:right;"
    "white-space:nowrap;color:#666;}"
    ".releasenotes td:not(:first-child){white-space:normal;text-align:left;}"
    ".releasenotes table tr:first-of-type td:first-child{border-top-left-radius:12px;}"
    ".releasenotes table tr:first-of-type td:last-child{border-top-right-radius:12px;}"
    ".releasenotes table tr:last-of-type td:first-child{border-bottom-left-radius:12px;}"
    ".releasenotes table tr:last-of-type td:last-child{border-bottom-right-radius:12px;}"
    "@media (max-width:600px){.releasenotes td,.releasenotes th,.releasenotes{font-size:0.8rem;"
    "padding:8px;}.releasenotes table tr:first-of-type td{font-size:0.9rem;}}"
    ".releasenotes .requirements{font-size:1rem;background:#222;color:#fff;padding:16px;"
    "line-height:1.5;font-weight:400;white-space:normal;text-align:left;"
    "box-shadow:0 4px 8px rgba(0,0,0,0.2);}"
    ".releasenotes .upgradenote{font-size:1rem;background:#888888;color:#fff;padding:16px;"
    "line-height:1.5;font-weight:400;white-space:normal;text-align:left;"
    "box-shadow:0 4px 8px rgba(0,0,0,0.2);border-bottom-left-radius:8px;"
    "border-bottom-right-radius:8px;}";

}  // namespace

// The handlers capture this, so they are valid only while the engine stays alive at the same
// address. They and the reply limit are in place before ShowCheckForUpdates can call Get.
LegacyUpdateEngine::LegacyUpdateEngine() {
  SetReplyLimit(kFeedReplyLimit);
  Events.ReceivingProgressed = [this](qint64 received, qint64 total, const QByteArray& data) {
    OnReceivingProgressed(received, total, data);
  };
  Events.Error = [this](const RuntimeException& error) { OnError(error); };
  Events.ContentReceived = [this](const QString& url, int status, const QString& content) {
    OnContentReceived(url, status, content);
  };
}

void LegacyUpdateEngine::OnReceivingProgressed(qint64 bytesReceived, qint64 totalBytes,
                                               const QByteArray&) {
  // A reply that does not say its length shows a busy bar.
  if (totalBytes <= 0) {
    CoreWhiteLabel::SoftwareUpdateProgress(0, 0, true, kChecking);
    return;
  }
  // The count already holds the new data.
  const double share = static_cast<double>(bytesReceived) / static_cast<double>(totalBytes) * 100.0;
  // Rounds down, so 100 is reached only when the bytes are all there: 2 of 3 bytes give 66.67 and
  // show 66. The clamp covers a reply longer than it announced, as 1500 of 1000 bytes would give
  // 150 and shows 100.
  CoreWhiteLabel::SoftwareUpdateProgress(std::clamp<qint64>(qint64(std::floor(share)), 0, 100), 100,
                                         true, kChecking);
}

void LegacyUpdateEngine::OnError(const RuntimeException& error) {
  // The transport's own text is for the log; the user reads what happened
  // and what to try. The pane's line and its time tell of this check.
  CoreBasicUI::DebugLogTQR(QStringLiteral("Software update check failed: ") + error.Message());
  // The order of the tests matters: a damaged installation is named first, even if the service
  // answered too. The unreachable line is what remains when neither test holds.
  CorePreferences::SetPrefsValue(kLastMsg,
                                 NetworkFailureText::InstallationDamaged(error) ? kInstallationLine
                                 : NetworkFailureText::Answered(error)          ? kUnusableLine
                                                                                : kUnreachableLine);
  CorePreferences::SetPrefsValue(kLastCheck, Scheduler::CurrentClock().CurrentDateTime());
  // The user who asked gets an answer; a silent check shows nothing.
  if (showAllNotices)
    Box(QStringLiteral("Lumetra could not check for updates.\n\n") +
        NetworkFailureText::InWords(QStringLiteral("the update service"), error));
  // Hides the progress that ShowCheckForUpdates turned on; without this the display would stay at
  // "Checking..." after a failure.
  CoreWhiteLabel::SoftwareUpdateProgress(0, 0, false, QString());
}

// Short replies are parsed and handled before this returns. Longer ones are parsed away from the
// main thread, and the outcome is stored later, in the completion step.
void LegacyUpdateEngine::OnContentReceived(const QString&, int, const QString& content) {
  // Taken before the parsing, so that a long parse does not shift the stored time of the check.
  const QDateTime arrived = QDateTime::currentDateTime();
  if (content.size() <= kReadAtOnceLimit) {
    Handled(arrived, ParsePage(content));
    return;
  }
  // Pairs with ReplyHandled at the end of the completion step. Between the two the reply is in but
  // its outcome is not yet stored.
  KeepBusyAfterReply();
  // Both steps share ownership of the result: the first fills it, the second reads it, and it
  // lives until the last of them is gone.
  auto parsed = std::make_shared<XMLData::ParseResult>();
  OffMainThread::Run(
      mReceiver.get(),
      [parsed, content] {
        // Runs just before the parse on this path only; a reply short enough to be read at once
        // never calls it.
        if (parsingHook) parsingHook();
        *parsed = XMLData::Parse(content);
      },
      [this, parsed, content, arrived] {
        // Preferences and windows are touched here and not in the parsing step, which works on
        // nothing but the text and the shared result.
        Handled(arrived, ParsePage(content, *parsed));
        ReplyHandled();
      });
}

void LegacyUpdateEngine::Handled(const QDateTime& arrived, const QString& outcome) {
  CorePreferences::SetPrefsValue(kLastMsg, outcome);
  CorePreferences::SetPrefsValue(kLastCheck, arrived);
  CoreWhiteLabel::SoftwareUpdateProgress(0, 0, false, QString());
}

QString LegacyUpdateEngine::ParsePage(const QString& text) {
  // Empty text is not given to the parser; a default result takes its place and goes through the
  // same checks as a parsed one.
  return ParsePage(text, text.isEmpty() ? XMLData::ParseResult() : XMLData::Parse(text));
}

// Each way out returns the sentence to store, also when nothing is shown. The text itself serves
// only the log entry for a feed that could not be read; the decisions rest on the parsed result.
QString LegacyUpdateEngine::ParsePage(const QString& text, const XMLData::ParseResult& parsed) {
  const XMLData reader = XMLData::CreateFromParsed(parsed, showAllNotices);
  if (!reader.Exists()) {
    const QString outcome = QStringLiteral("Software Update XML could not be parsed.");
    if (showAllNotices) ResultBox(outcome);
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Failed to parse update feed. Result returned was invalid."));
    CoreBasicUI::DebugLogTQR(DebugLog::BoundedText(text));
    return outcome;
  }
  const XMLData entry = reader.GetXMLData(QStringLiteral("lumetra"));
  if (!entry.Exists()) {
    const QString outcome = QStringLiteral("Software not found in Software Update XML feed.");
    if (showAllNotices) ResultBox(outcome);
    return outcome;
  }
  const QString running = QString::fromUtf8(BuildInfo::kVersion);
  const auto field = [&entry](const char* name) {
    return entry.GetRawString(QString::fromLatin1(name), QString());
  };
  const QString version = field("version");
  // Positive means that the feed is newer. With 6.2 running, a posted 6.2 gives 0 and a posted 6.1
  // a negative number, and both end here without a window.
  const int order = GlobalMethods::CompareVersions(version, running);
  if (order <= 0) {
    const QString outcome = order == 0
                                ? QStringLiteral("No new software updates were available.")
                                : QStringLiteral("This copy is newer than posted on our site!");
    if (showAllNotices) ResultBox(outcome);
    return outcome;
  }
  const QString outcome = GlobalLocalization::LocalizeTQR(
      QStringLiteral("An update to version ^0 is available."), {version});
  const QString ignored =
      CorePreferences::GetPrefsStrValue(QStringLiteral("SoftwareUpdateIgnoreVersion"));
  // An ignored version mutes only the silent check. If 6.3 is ignored and posted, a silent check
  // stores the "available" line and stops, while a check the user asked for still opens the
  // window, with its box ticked.
  if (!showAllNotices && version == ignored) return outcome;

  // Windows for other versions are gathered first and closed after the loop, so that closing one
  // cannot disturb the list being walked.
  QList<wndUpdateAvailable*> others;
  for (QWidget* open : Windowing::ApplicationWindows()) {
    auto* shown = qobject_cast<wndUpdateAvailable*>(open);
    // A window that has already closed for good must not count as showing the version, or no new
    // one would open.
    if (!shown || shown->ClosedForSureTQR) continue;
    // One window per version: if it is already open, nothing is opened or closed, whoever asked.
    if (shown->foundVersion == version) return outcome;
    others.append(shown);
  }
  for (wndUpdateAvailable* other : others) other->close();

  auto* window = new wndUpdateAvailable();
  window->lblWhatsNew()->setText(
      GlobalLocalization::LocalizeTQR(QStringLiteral("What's new in version ^0:"), {version}));
  window->DownloadURL = field("macpath");
  window->foundVersion = version;
  window->lblRequirements()->setText(field("requirements_mac"));
  window->RequiredSystemVersionMac = field("requirements_mac_sysvers");
  // The flag is up only around the tick and then gets its earlier value back rather than plain
  // false, so an assignment already under way stays marked.
  const bool was = window->assigning_values;
  window->assigning_values = true;
  if (!ignored.isEmpty() && ignored == version) window->chkDoNotRemind()->SetValue(true);
  window->assigning_values = was;
  CoreWhiteLabel::ShowReleaseNotesIn(window->htmlReleaseNotes(), field("releasenotes"));
  window->Show(QString(), false);
  return outcome;
}

namespace CoreBasicUI {
const QString kNoUpdateService = QStringLiteral(
    "This build of Lumetra has no update service.\n\n"
    "It was built without the address of a service to ask, so it never checks for updates. "
    "New versions come from wherever this copy came from.");

void ShowCheckForUpdates(const QString&, bool silent) {
  if (!ServiceUrl::HasService()) {
    if (!silent) Box(kNoUpdateService);
    return;
  }
  NetworkStatus& network = Platform::networkStatus();
  if (!silent && !network.HasNetworkConnection()) {
    Box(
        QStringLiteral("Cannot check for updates without an internet connection.\n\n"
                       "Please connect to the internet and try again."));
    return;
  }
  if (!xUpdateChecker) {
    Box(
        QStringLiteral("Cannot check for updates as this copy of Lumetra 6 is damaged.\n\n"
                       "Please redownload this product from our web site."));
    return;
  }
  // Counted and noted before the busy test, so a call turned away because a check is running is
  // included.
  ++xUpdateChecker->iChecksStarted;
  xUpdateChecker->mLastCheckSilent = silent;
  if (xUpdateChecker->LikelyBusy) {
    if (!silent)
      Box(QStringLiteral(
          "Cannot check for updates while another update checking process is still active."));
    return;
  }
  // A silent check without a connection ends with no box and no stored line, leaving the previous
  // check's result in place.
  if (silent && !network.HasNetworkConnection()) return;
  // Reached offline only by a check the user asked for, when the connection was there at the first
  // test and has gone since.
  if (!network.HasNetworkConnection()) {
    Box(
        QStringLiteral("This computer must be online to check for updates.\n\n"
                       "Reconnect to the internet and try again."));
    return;
  }
  CoreWhiteLabel::SoftwareUpdateProgress(0, 100, true, kChecking);
  // Set only after the busy test: a call that is turned away must not change whether the running
  // check speaks or stays silent. It has to precede Get, since the handlers read it.
  xUpdateChecker->showAllNotices = !silent;
  xUpdateChecker->Get(CoreWhiteLabel::UpdateCheckURL());
}
}  // namespace CoreBasicUI

namespace CoreWhiteLabel {
QString UpdateCheckURL() {
  const SystemInfo& system = Platform::systemInfo();
  return ServiceUrl::MakerServiceQuery(
      QStringLiteral("/postback/versioncheck.php"),
      {
          {"fullappname", QString::fromUtf8(BuildInfo::kProductLabel)},
          {"appversion", QString::fromUtf8(BuildInfo::kVersion)},
          {"sysplatform", system.OSName()},
          {"sysversion", GlobalMethods::GetSystemVersion(true)},
          {"rnam", QString()},
          {"type", QStringLiteral("normal")},
      });
}

namespace {
// The style without the rules that pick rows by their place (first, last,
// odd, even) or by the pointer: the viewer cannot tell those rows apart and
// would give every row the red heading's look.
QString ViewerStyle() {
  // Takes out a whole rule, selector and braces, if one of the listed words follows a colon in its
  // selector. "tr:hover{...}" goes, while "td:first-child:not(...)" stays, because first-child
  // alone is not listed. Since a match cannot cross a brace, the @media block loses its inner
  // heading rule but keeps its own braces.
  static const QRegularExpression kPlaced(QStringLiteral(
      "[^{}]*:(first-of-type|last-of-type|nth-child\\([^)]*\\)|hover)[^{}]*\\{[^{}]*\\}"));
  // Works on a fresh copy at each call, so the full style stays as written.
  return QString::fromLatin1(kReleaseNotesStyle).remove(kPlaced);
}
}  // namespace

// The page is white in every palette, so its text is black in every palette.
QString ReleaseNotesPage(const QString& fragment) {
  return QStringLiteral(
             "<html><head><title>Update Available</title>"
             "<style type='text/css'>body {font-family:Verdana;font-size:11px;"
             "padding:0px;margin:10px;color:#000000;}") +
         ViewerStyle() + QStringLiteral("</style></head><body bgcolor='#FFFFFF'>") + fragment +
         QStringLiteral("</body></html>");
}

void ShowReleaseNotesIn(HTMLViewerTQR* viewer, const QString& fragment) {
  viewer->LoadTemporaryPageTQR(ReleaseNotesPage(fragment));
}
}  // namespace CoreWhiteLabel
