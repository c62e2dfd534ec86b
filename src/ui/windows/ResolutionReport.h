#pragma once
// The read-outs of one display mode shared by the resolution details window
// and the display information window: the properties table, its value
// formatters and the plain-text report built from a list's rows. Pure
// functions, no widgets.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "display/CGDisplayModeTQR.h"

namespace ResolutionReport {

// Caption ("Pixel Size:") to value text, in the order the rows are added;
// captions are unique.
using PropertyTable = QList<std::pair<QString, QString>>;

// "Yes" for true, "No" for false.
QString BooleanDescription(bool value);
// "Unknown": a field this system cannot know.
QString UnknownDescription();
// "59.94 Hz" for a rate above 0, "Automatic" for any other, "Not reported"
// without a mode.
QString RefreshRateDescription(const CGDisplayModeRef& mode);
// The 29 rows of a mode; none without a mode.
PropertyTable ResolutionProperties(const CGDisplayModeRef& mode);

// One report line: the cells joined by one tab each.
QString RowLine(const QStringList& cells);
// "<display name>: <width> × <height>", then "Resolution name: <name>" on
// its own line when there is a name.
QString Heading(const QString& displayName, const CGDisplayModeRef& mode,
                const QString& customName);
// The heading, an empty line, then the row lines; no line end after the last.
QString WholeReport(const QString& heading, const QStringList& rowLines);

}  // namespace ResolutionReport
