#include "services/WebNotices.h"

#include "foundation/Scheduler.h"

namespace CoreWhiteLabel {
std::shared_ptr<WebNotices> xWebNoticeChecker;

void CheckForWebNotices() {
  if (!xWebNoticeChecker) return;
  xWebNoticeChecker->mLastCheck = Scheduler::CurrentClock().CurrentDateTime();
}
}  // namespace CoreWhiteLabel

namespace CoreBasicUI {
int iRatingPromptsAsked = 0;

void AskToRate() { ++iRatingPromptsAsked; }
}  // namespace CoreBasicUI
