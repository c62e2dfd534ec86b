/*
 * Fetches the current notice, reads it from XML and opens a window for it unless the user has
 * dealt with it or it is already open. CheckForWebNotices starts a request on the shared checker,
 * and the connection's events bring the reply to OnContentReceived. Small replies are read on the
 * spot and large ones on another thread, but both end in Show on the checker's side. LikelyBusy
 * keeps requests from overlapping, so the checker must stay busy until a large reply has been
 * shown.
 */
#include "services/WebNotices.h"

#include <QUrl>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/OffMainThread.h"
#include "foundation/ServiceUrl.h"
#include "foundation/UniversalExtension.h"
#include "io/XMLData.h"
#include "platform/network/NetworkStatus.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/wndWebNotice.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Compares whole numbers, not text: a stored list of "112,7" contains 112 and 7 but not 12.
bool Contains(const QString& listKey, qint64 uuid) {
  return UniversalExtension::SplitIntegerArrayTQR(CorePreferences::GetPrefsStrValue(listKey),
                                                  QStringLiteral(","))
      .contains(uuid);
}

}  // namespace

WebNotices::WebNotices() {
  SetReplyLimit(kNoticeReplyLimit);
  Events.HeadersReceived = [this](const QString& url, int status) {
    OnHeadersReceived(url, status);
  };
  Events.ContentReceived = [this](const QString& url, int status, const QString& content) {
    OnContentReceived(url, status, content);
  };
  Events.Error = [this](const RuntimeException& error) { OnError(error); };
}

// The notice starts out as Unreadable, so the early return needs no further setting. An element
// without a UUID or message still counts as Found, with 0 or empty text in its place.
WebNotices::Notice WebNotices::ReadReply(const QString& content) {
  Notice notice;
  const XMLData reader = XMLData::CreateFromString(content, false);
  if (!reader.Exists()) return notice;
  const XMLData latest = reader.GetXMLData(QStringLiteral("latestnotice"));
  if (!latest.Exists()) {
    notice.kind = Notice::Kind::None;
    return notice;
  }
  notice.kind = Notice::Kind::Found;
  notice.uuid = latest.GetInteger(QStringLiteral("UUID"), 0);
  notice.message = latest.GetRawString(QStringLiteral("message"), QString());
  return notice;
}

void WebNotices::OnHeadersReceived(const QString&, int) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("WebNotices.HeadersReceived()"));
}

void WebNotices::OnContentReceived(const QString&, int, const QString& content) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("WebNotices.PageReceived()"));
  if (content.size() <= kReadAtOnceLimit) {
    Show(ReadReply(content));
    return;
  }
  // Has to come before the thread starts: otherwise the checker would look idle once the reply is
  // in, and CheckForWebNotices could start a second request. ReplyHandled below ends this state.
  KeepBusyAfterReply();
  // Both closures share this notice: the first fills it, the second reads it afterwards. The
  // reading closure takes no pointer to the checker, so it can finish even if the checker has
  // gone.
  auto notice = std::make_shared<Notice>();
  OffMainThread::Run(
      mReceiver.get(), [notice, content] { *notice = ReadReply(content); },
      [this, notice] {
        Show(*notice);
        ReplyHandled();
      });
}

void WebNotices::Show(const Notice& notice) {
  if (notice.kind == Notice::Kind::Unreadable) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("WebNotices.PageReceived(); Web Notice XML could not be parsed."));
    return;
  }
  if (notice.kind == Notice::Kind::None) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("WebNotices.PageReceived(); There was no notice for this product in the "
                       "Web Notice XML feed."));
    return;
  }
  // Either list is enough to drop the notice, and this is done without a line in the debug log.
  if (Contains(QStringLiteral("WebNoticesAcknowledged"), notice.uuid) ||
      Contains(QStringLiteral("WebNoticesIgnored"), notice.uuid))
    return;
  CoreBasicUI::DebugLogTQR(QStringLiteral("WebNotices.PageReceived(); Showing Notice..."));
  // A notice still on screen may be in neither list, so the same reply would open a second window
  // for it. A window already closed for sure does not count, even if it is still among the
  // application's windows.
  for (QWidget* open : Windowing::ApplicationWindows()) {
    const auto* shown = qobject_cast<wndWebNotice*>(open);
    if (shown && !shown->ClosedForSureTQR && shown->ThisUUID == notice.uuid) return;
  }
  auto* window = new wndWebNotice();
  // Set before the window shows, because the search above recognises an open notice by this
  // number.
  window->ThisUUID = notice.uuid;
  window->htmlMessage()->LoadTemporaryPageTQR(notice.message);
  window->Show(QString(), false);
}

void WebNotices::OnError(const RuntimeException& error) {
  if (!GlobalMethods::DebuggingEnabledTQR()) return;
  CoreBasicUI::DebugLogTQR(QStringLiteral("WebNotices Error Code: ") +
                           QString::number(error.ErrorNumber()));
  CoreBasicUI::DebugLogTQR(QStringLiteral("WebNotices Error Message: ") + error.Message());
}

namespace CoreWhiteLabel {
std::shared_ptr<WebNotices> xWebNoticeChecker;

QString WebNoticesURL() {
  const SystemInfo& system = Platform::systemInfo();
  return ServiceUrl::MakerServiceQuery(
      QStringLiteral("/postback/checkannouncements.php"),
      {
          {"productsku", QString::fromUtf8(BuildInfo::kProductLabel)},
          {"shortversion", QString::fromUtf8(BuildInfo::kVersion)},
          {"osname", system.OSName()},
          {"osversion", GlobalMethods::GetSystemVersion(true)},
          {"rnam", QString()},
          {"appstore", QStringLiteral("False")},
          {"orbisto", QStringLiteral("False")},
      });
}

void CheckForWebNotices() {
  if (!xWebNoticeChecker || !ServiceUrl::HasService()) return;
  // A check skipped here or below is not queued; the next call simply asks again.
  if (xWebNoticeChecker->LikelyBusy) return;
  if (!Platform::networkStatus().HasNetworkConnection()) return;
  xWebNoticeChecker->Get(WebNoticesURL());
}
}  // namespace CoreWhiteLabel
