#pragma once
// The rating prompt: at launch, more than 14 days after the first use or the
// last prompt, a window asks for a review on the maker's web site, until the
// user rates the product or declines for good.

#include <QDateTime>
#include <QString>

namespace RatingPrompt {
// Pure: due when now is strictly later than base plus 14 days of 24 hours,
// whatever the clocks of base's zone do meanwhile; compared by instant to the
// second. No base: never due.
bool IsDue(const QDateTime& now, const QDateTime& base);
// Pure: whole 24-hour spans between the wall-clock readings of the two
// dates, cut toward zero; a first use that is no date counts as now.
qint64 DaysInUse(const QDateTime& now, const QDateTime& firstUse);
// The maker's review page for this product (always https).
QString ReviewURL();
}  // namespace RatingPrompt

namespace CoreBasicUI {
// Shows the rating window when its schedule says so and records the time.
void AskToRate();
}  // namespace CoreBasicUI
