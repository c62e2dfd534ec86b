#pragma once
// A mode's refresh rate as the lists of a display's modes write it: at most
// two decimals ("59.94 Hz"). Where another mode of the same size would read
// the same, the text says what sets the two apart, as xrandr does: that one
// is interlaced, else the rate to three decimals ("59.996 Hz" beside
// "60.000 Hz"). A system may offer two such modes of one size, and two rows
// alike would give the user no way to pick the one they want.

#include <QList>
#include <QString>

#include "display/CGDisplayModeTQR.h"

namespace RefreshRateText {

// The rate with at most two decimals and " Hz"; `automatic` for a rate that
// is not above 0.
QString Plain(double rate, const QString& automatic);

// The rate of `mode` among `modes` (which may hold the mode itself).
QString Among(const CGDisplayModeTQR& mode, const QList<CGDisplayModeRef>& modes,
              const QString& automatic);

}  // namespace RefreshRateText
