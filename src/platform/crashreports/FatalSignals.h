#pragma once
// The last words of a process hit by a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT): the handler writes a short crash text into a file opened
// at start-up and ends the process with _Exit(1). Its memory may be broken, so
// it only calls what is safe inside a signal handler: no allocation, no lock,
// no destructor.
//
// The text: the prepared head (ending with its own line end), then
//   Exception: SIGSEGV
//   Message: Segmentation fault at address 0x0000000000000010
//   Error number: 11
// with no line end after the last line; SIGABRT's message has no address, and
// a signal another process sent ends "sent by process N" instead.

#include <signal.h>

#include <QByteArray>
#include <array>
#include <cstddef>

namespace FatalSignals {

// The signals whose handlers Install sets.
inline constexpr std::array<int, 5> kHandled = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The one gate of both crash paths (an unhandled exception, a fatal signal):
// true for the first caller in the process, false for every later one, which
// must end the process at once without writing.
bool EnterCrash();
bool CrashEntered();

// Installs the handlers, with a stack of their own so that an overflowed
// stack still gets its report. fd: the crash file, opened ahead and owned from
// now on (-1: nothing is written); head: the text written first.
void Install(int fd, const QByteArray& head);
// The crash file given to Install, or -1.
int CrashFile();
// Puts the previous handlers back and forgets the file (closing it), the head
// and the gate (for tests).
void Uninstall();

// Writes the crash text of signalNumber (info: what the system reported with
// it, or null) to fd after truncating it; false when a write failed.
// Async-signal-safe.
bool WriteReport(int fd, const char* head, size_t headLength, int signalNumber,
                 const siginfo_t* info);

}  // namespace FatalSignals
