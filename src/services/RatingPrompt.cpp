/*
 * Weighs stored dates against the scheduler's clock and opens the rating window once the wait is
 * over. AskToRate goes through the reasons to stay quiet first, then picks the base date and
 * leaves the decision to IsDue. The date stored after the window is shown becomes the base for the
 * next launch, so each prompt restarts the wait.
 */
#include "services/RatingPrompt.h"

#include <cmath>

#include "base/Scheduler.h"
#include "foundation/CorePreferences.h"
#include "foundation/ExtensionDate.h"
#include "foundation/ServiceUrl.h"
#include "services/wndRate.h"

namespace RatingPrompt {

// Elapsed time: a clock change in base's zone within the wait moves no
// instant.
constexpr qint64 kWaitSecs = 14 * 24 * 60 * 60;

bool IsDue(const QDateTime& now, const QDateTime& base) {
  if (!base.isValid() || !now.isValid()) return false;
  // The wait is 1,209,600 seconds: a base exactly that old is not due yet, one a second older is.
  return now.toSecsSinceEpoch() > base.toSecsSinceEpoch() + kWaitSecs;
}

qint64 DaysInUse(const QDateTime& now, const QDateTime& firstUse) {
  const QDateTime start = firstUse.isValid() ? firstUse : now;
  const double seconds = double(ExtensionDate::CopyWithNewGMTOffset(now, 0).toSecsSinceEpoch() -
                                ExtensionDate::CopyWithNewGMTOffset(start, 0).toSecsSinceEpoch());
  // 36 hours give 1.5 and so 1 day; a first use 12 hours ahead of now gives -0.5 and so 0.
  return qint64(std::trunc(seconds / 60 / 60 / 24));
}

QString ReviewURL() {
  return ServiceUrl::MakerServiceQuery(QStringLiteral("/products/review.php"),
                                       {{"family_sku", QStringLiteral("lumetra")}});
}

}  // namespace RatingPrompt

namespace CoreBasicUI {

void AskToRate() {
  // Without the maker's site there is no page to rate on.
  if (!ServiceUrl::HasService()) return;
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("AppStoreRateDontAskAgain"), {}, false))
    return;
  if (CorePreferences::GetPrefsBoolValue(QStringLiteral("HasRated"), {}, false)) return;
  const QDateTime now = Scheduler::CurrentClock().CurrentDateTime();
  QDateTime base =
      CorePreferences::GetPrefsDateValue(QStringLiteral("AppStoreRateLastAsk"), {}, {});
  // Before the first prompt the wait runs from the first use; with neither date stored, base stays
  // invalid and IsDue refuses.
  if (!base.isValid())
    base = CorePreferences::GetPrefsDateValue(CorePreferences::kFirstUseKey, {}, {});
  if (!RatingPrompt::IsDue(now, base)) return;
  auto* window = new wndRate();
  window->Show(QString(), false);
  CorePreferences::SetPrefsValue(QStringLiteral("AppStoreRateLastAsk"),
                                 Scheduler::CurrentClock().CurrentDateTime());
}

}  // namespace CoreBasicUI
