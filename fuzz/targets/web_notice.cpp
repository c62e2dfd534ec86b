// The web-notice reader on any reply: what it finds, and the notice's page as
// the viewer would show it.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "ShownPageCheck.h"
#include "services/WebNotices.h"

LUMETRA_FUZZ_TARGET(web_notice) {
  const WebNotices::Notice notice = WebNotices::ReadReply(FuzzText(data, size));
  FuzzCheck(notice.kind == WebNotices::Notice::Kind::Found ||
                (notice.uuid == 0 && notice.message.isEmpty()),
            "A reply without a notice gave an id or a message");
  CheckShownPage(notice.message);
  CheckLayoutCost(notice.message);
}
