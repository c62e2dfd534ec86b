#pragma once
// Stand-in for the web notices and the rating prompt: the checker the
// start-up creates, the check it runs and the prompt it may show. The web
// notice and rating services replace it.

#include <QDateTime>
#include <memory>

class WebNotices {
 public:
  // When the notices were last asked for; invalid before the first check.
  QDateTime mLastCheck;
};

namespace CoreWhiteLabel {
// The web-notice checker, made by the start-up.
extern std::shared_ptr<WebNotices> xWebNoticeChecker;
// Asks for the maker's notices when the checker exists; notes the time.
void CheckForWebNotices();
}  // namespace CoreWhiteLabel

namespace CoreBasicUI {
// Shows the rating prompt when its schedule says so; never due here.
void AskToRate();
// Prompts asked for so far (read by tests).
extern int iRatingPromptsAsked;
}  // namespace CoreBasicUI
