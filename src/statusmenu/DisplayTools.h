#pragma once
// The display tools of the status menu: the plain-text report of every
// connected display with all its modes, copied to the clipboard or exported
// to a file the user names, and the desktop's own display, colour and
// system-information tools, found among the installed programs. Main thread
// only; nothing is kept between calls.

#include <QString>

#include "display/CGDisplayTQR.h"

namespace DisplayTools {

// The report of CoreEngine::xConnectedDisplays: lines joined by LF, none after
// the last. A display whose block fails keeps the lines written so far and
// says that some information is unavailable.
QString AllDisplayReport();
// The first line of every display report: "Lumetra <major>.<minor> Display Report".
QString ReportTitle();
// One mode of the report: name, resolution, pixels, rate, depth and remarks
// joined by " · "; empty for a null display or mode.
QString ModeReport(const CGDisplayRef& display, const CGDisplayModeRef& mode);
QString BooleanText(bool value);

void CopyAllDisplayInformation();
// Asks for a file and saves the report in it as UTF-8 without a mark.
void ExportAllDisplayInformation();

// The item of a desktop tool's tag (display settings, color settings, system
// information): its caption, enabled only when a program for it is
// installed, with a tooltip naming that program or what would provide one.
struct ToolItem {
  QString caption;
  bool enabled = false;
  QString toolTip;
};
ToolItem SystemToolItem(qint64 tag);

void OpenDisplaySettings();
void OpenColorSyncUtility();
void OpenSystemInformation();
// Starts the desktop's tool for the bundle identifier; tells the user when
// there is none, and what would provide one. True when one started.
bool OpenSystemApplication(const QString& bundleID, const QString& displayName);

}  // namespace DisplayTools
