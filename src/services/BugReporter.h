#pragma once
// Crash capture: the "Crash Reports" folder in the support folder with the
// running-session marker that tells a clean from an unclean end of the
// previous run, the crash file of an unhandled failure or a fatal signal, the
// import of the system's own crash report of the program, the store of the
// reports not yet sent, and the system profile that goes with a report.
//
// Everything runs on the main thread, except the crash handlers and the
// system profile of a send (on its worker). Crash capture absorbs its own
// failures: it never shows a message, and only the import logs.

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

#include "io/FolderItem.h"

namespace BugReporter {

// ---- Folder and session marker

// Once per launch, before the preferences load: makes "Crash Reports" in the
// support folder (owner-only), learns from the marker "RunningSession.txt"
// whether the previous run ended without an orderly quit, starts a new session
// and writes its marker (identifier, LF, start time "0.000000" in seconds
// since 1970). Opens the session's crash file ahead and installs the fatal
// signal handlers. Without a usable folder (missing, a link, another user's)
// crash capture is off for the run.
void Initialize();
// 32 hexadecimal digits, either letter case.
bool IsSessionIdentifier(const QString& text);
// An entry directly in the crash folder, not a link.
bool IsOwnedFile(const FolderItem& item);
// The whole UTF-8 text of an owned regular file of at most limit bytes;
// empty otherwise.
QString ReadOwnedText(const FolderItem& item, qint64 limit);
// Creates or truncates an owned file (never a link or a folder) and writes the
// text as UTF-8, in place.
bool WriteOwnedText(const FolderItem& item, const QString& text);
// Removes this run's marker when it is still this run's, so the next launch
// does not take the run for a crash. Does nothing after a crash.
void MarkCleanShutdown();
// The quit did not end the run in time and it is ended from outside the main
// thread: adds a line saying so to this run's marker, so that the next launch
// logs the forced end and does not take it for a crash. Any thread, while the
// main thread may be stuck anywhere: no lock, no allocation. Nothing once
// the marker is gone (a clean quit) or after a crash.
void MarkForcedEnd();

// What the start-up learnt (for the store, the import and tests).
FolderItem CrashFolder();
QString CurrentSessionID();
bool PreviousDirty();
bool PreviousHandled();
double PreviousSessionTime();
bool AppCrashed();

// ---- Crash file

// What a crash file says about an exception.
struct ExceptionFacts {
  QString className;
  QString message;
  qint64 errorNumber = 0;
  std::optional<QStringList> stack;  // none: the failure carries no stack
};

// The fully qualified class name of the exception object.
QString GetObjectClassNameMBS(const std::exception_ptr& error);
QString GetExceptionName(const std::exception_ptr& error);
std::optional<ExceptionFacts> FactsOf(const std::exception_ptr& error);
// The crash file's text: the session's emergency text, an empty line, then
// "Context: ", and for an exception its class, message, error number and
// stack (each field cut to its limit, the stack to its byte budget), then
// "Extra details: " when there are any; no line end at the end.
QString CrashText(const QString& emergencyText, const QString& context,
                  const std::optional<ExceptionFacts>& error, const QString& extra);
// Writes the session's crash file and ends the process with exit status 1; a
// second entry (or a fatal signal being handled) ends it at once.
[[noreturn]] void HandleCrash(const QString& context, const std::exception_ptr& error,
                              const FolderItem& file, const QString& extra);

// ---- Pending reports

// Imports the system's crash report of an unexplained unclean end, then
// gathers the reports not yet sent.
void CrashLogCheck();
void LoadPendingReports();
// The gathered reports' joined text; empty when there is none.
QString PendingCrashText();
QList<FolderItem> PendingCrashFiles();
// The previous run ended without a clean quit and left no report.
bool HasUnreportedDirtyShutdown();
// Writes "<name>.submitted" holding the name beside each report sent.
void MarkReportsSubmitted(const std::optional<QList<FolderItem>>& reports);

// ---- The system's crash reports

void ImportNativeCrashReport();
// A new "CrashReport_<uuid>.txt" holding the text; none when not written.
FolderItem SaveCrashReportToDisk(const QString& text);

// ---- System profile

// The profile text of a report. Safe to send: the computer's name, user
// names, home paths, MAC and IP addresses and machine IDs read "(removed)",
// and the log tail holds only the program's own lines. detailed adds the log
// tail and the hardware report (not in a sandbox); quiet keeps a failed log
// read off the screen. stopRequested, asked between steps, ends the build
// early by throwing what it throws.
// The profile as a saved report shows it to its reader: in the words of this
// system, without the lines that describe no fact of it. What the service
// receives stays GetSystemProfile's own.
QString SystemProfileForReading(const QString& profile);
QString GetSystemProfile(bool detailed, bool quiet,
                         const std::function<void()>& checkStop = nullptr);
// Counts the live objects for a profile built later on a worker thread
// (main thread only).
void NoteLiveObjects();
// Replaces every private value named in secrets, every e-mail, IPv4/IPv6 and
// MAC address with "(removed)".
QString RemovePrivateValues(const QString& text, const QStringList& secrets);
// The same with this machine's private values: its names, its user's names
// and home folder, its machine ID and its network addresses.
QString RemovePrivateValues(const QString& text);
QStringList PrivateValuesOfThisMachine();

// Opens a new contact-support form.
void ShowInteractiveBugReporter();
// Before the user's Quit: each open form holding typed text asks Save /
// Don't Save / Cancel; false once one is told Cancel (the quit is off).
bool FormsMayQuit();

// Back to a launch that never initialised (for tests): closes the crash file
// and removes the signal handlers.
void ResetState();
}  // namespace BugReporter
