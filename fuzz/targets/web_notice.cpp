// The web-notice reader on any reply: what it finds, and the notice's page as
// the viewer would show it.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "services/WebNotices.h"
#include "ui/controls/HTMLViewerTQR.h"

LUMETRA_FUZZ_TARGET(web_notice) {
  const WebNotices::Notice notice = WebNotices::ReadReply(FuzzText(data, size));
  FuzzCheck(notice.kind == WebNotices::Notice::Kind::Found ||
                (notice.uuid == 0 && notice.message.isEmpty()),
            "A reply without a notice gave an id or a message");
  const QString shown = HTMLViewerTQR::BoundedPage(notice.message);
  FuzzCheck(shown == notice.message || shown.size() < notice.message.size() + 100,
            "A bounded notice grew");
}
