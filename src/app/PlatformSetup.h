#pragma once
// Chooses the platform backends once at launch: the real ones where their
// service is reachable (an X11 display with RandR, a system tray), else the
// simulated ones. The option --simulated-platform FILE forces a simulated
// machine described by FILE (its displays and its startup disk), for demos
// and end-to-end tests.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class FilePreferences;

namespace PlatformSetup {

struct LaunchOptions {
  // The machine description to simulate; empty for the real platform.
  QString simulatedPlatformFile;
};

// The program's own options among the arguments; anything else is left to
// others (the desktop session adds its own). Raises InvalidArgumentException
// for an option without its value.
LaunchOptions ParseArguments(const QStringList& arguments);

// The arguments for the Qt application: unless one is given, the X11 platform
// with a fall-back to none at all, so that a start without an X server ends
// with a message rather than an abort.
QStringList QtArguments(const QStringList& arguments);

// What a start says when Qt had to fall back to no display at all: the X
// display named by `display` (the DISPLAY variable) cannot be reached, or
// none is named. Empty when the program shows on a display (`platformName`,
// Qt's platform in use, is not the fall-back) or the arguments chose Qt's
// platform themselves.
QString DisplayFailure(const QStringList& arguments, const QString& platformName,
                       const QString& display);

// The preferences write once per burst of changes, on the program's scheduler.
void DeferPreferenceWrites(FilePreferences& preferences);

// Removes what earlier runs cut short left behind, for the one running copy
// at its start: the preferences' work files and the folders of the modules'
// private copies that no run holds (on a file system without locks, those
// last changed before `before`), and the copies of failed atomic saves
// ("TQRTemp-…") in the temporary folder last changed before `before`. A
// read of each folder. Their names.
QStringList RemoveLeftOvers(FilePreferences& preferences, const QDateTime& before);

// A machine description larger than this is refused: real ones are a few KB.
constexpr qint64 kLargestMachineFile = 4 * 1024 * 1024;
// The machine description in a file. Raises InvalidArgumentException naming
// the file for one that is not a regular file, is larger than
// kLargestMachineFile, cannot be read or is no JSON object.
QJsonObject ReadMachine(const QString& path);

// Installs every backend. Raises InvalidArgumentException naming the file
// and the place for a simulated machine that cannot be read.
void InstallPlatform(const LaunchOptions& options);

// Puts the simulated backends back before the Qt application ends, so that
// nothing of Qt outlives it; the display services revert what this run
// applied for itself only.
void ReleasePlatform();

}  // namespace PlatformSetup
