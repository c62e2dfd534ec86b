#pragma once
// Fills the placeholders "^0", "^1", ... of a user-visible text. No
// translations are looked up.

#include <QString>
#include <QStringList>

namespace GlobalLocalization {

// Replaces every "^" followed by digits with the value of that index, in one
// left-to-right pass: the whole digit run is the index ("^10" is value 10,
// never value 1 and a "0"), inserted values are not searched again, and a
// marker without a value stays as it is.
QString LocalizeTQR(const QString& text, const QStringList& values = {});

}  // namespace GlobalLocalization
