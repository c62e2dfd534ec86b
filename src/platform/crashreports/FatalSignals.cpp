#include "platform/crashreports/FatalSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/crashreports/PrivateFolder.h"

namespace FatalSignals {
namespace {

constexpr auto& kSignals = kHandled;
constexpr int kSignalCount = int(kHandled.size());

std::atomic<bool> gEntered{false};
int gFd = -1;
// The head lives in memory taken at start-up; the handler never allocates.
char* gHead = nullptr;
size_t gHeadLength = 0;
bool gInstalled = false;
struct sigaction gPrevious[kSignalCount];
// Big enough for the handler's few frames even after a stack overflow.
alignas(16) char gAlternateStack[64 * 1024];

struct SignalText {
  int number;
  const char* name;
  const char* message;
  bool hasAddress;
};

constexpr SignalText kTexts[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault", true},
    {SIGBUS, "SIGBUS", "Bus error", true},
    {SIGFPE, "SIGFPE", "Floating-point exception", true},
    {SIGILL, "SIGILL", "Illegal instruction", true},
    {SIGABRT, "SIGABRT", "Aborted", false},
};

bool Put(int fd, const char* text) { return PrivateFiles::WriteAll(fd, text, std::strlen(text)); }

// Decimal digits of a small non-negative number.
bool PutNumber(int fd, unsigned long value) {
  char digits[24];
  size_t at = sizeof(digits);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && at > 0);
  return PrivateFiles::WriteAll(fd, digits + at, sizeof(digits) - at);
}

bool PutAddress(int fd, const void* address) {
  char text[2 + 16];
  text[0] = '0';
  text[1] = 'x';
  auto value = reinterpret_cast<std::uintptr_t>(address);
  for (int i = 17; i >= 2; --i) {
    text[i] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  }
  return PrivateFiles::WriteAll(fd, text, sizeof(text));
}

void OnFatalSignal(int signalNumber, siginfo_t* info, void*) {
  // A second crash (another thread, or inside this handler): end at once.
  if (!EnterCrash()) std::_Exit(1);
  if (gFd >= 0) {
    WriteReport(gFd, gHead, gHeadLength, signalNumber, info);
    ::fsync(gFd);
  }
  std::_Exit(1);
}

}  // namespace

bool EnterCrash() { return !gEntered.exchange(true); }
bool CrashEntered() { return gEntered.load(); }

bool WriteReport(int fd, const char* head, size_t headLength, int signalNumber,
                 const siginfo_t* info) {
  const SignalText* text = nullptr;
  for (const SignalText& candidate : kTexts)
    if (candidate.number == signalNumber) text = &candidate;
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  bool ok = head == nullptr || PrivateFiles::WriteAll(fd, head, headLength);
  ok = ok && Put(fd, "Exception: ") && Put(fd, text ? text->name : "Signal") &&
       Put(fd, "\nMessage: ") && Put(fd, text ? text->message : "Fatal signal");
  if (ok && text && text->hasAddress) {
    // A signal sent with kill, sigqueue or tgkill carries the sender's
    // process id where a fault carries its address.
    const bool sent = info && (info->si_code == SI_USER || info->si_code == SI_QUEUE ||
                               info->si_code == SI_TKILL);
    if (sent)
      ok = Put(fd, " sent by process ") && PutNumber(fd, static_cast<unsigned long>(info->si_pid));
    else
      ok = Put(fd, " at address ") && PutAddress(fd, info ? info->si_addr : nullptr);
  }
  ok = ok && Put(fd, "\nError number: ") && PutNumber(fd, static_cast<unsigned long>(signalNumber));
  return ok;
}

void Install(int fd, const QByteArray& head) {
  Uninstall();
  gFd = fd;
  gHeadLength = static_cast<size_t>(head.size());
  gHead = static_cast<char*>(std::malloc(gHeadLength + 1));
  if (gHead)
    std::memcpy(gHead, head.constData(), gHeadLength + 1);
  else
    gHeadLength = 0;

  stack_t stack{};
  stack.ss_sp = gAlternateStack;
  stack.ss_size = sizeof(gAlternateStack);
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // Every fatal signal waits while one is handled, so the handler is never
  // entered twice on one thread; a fault inside it gets the default action.
  for (int signalNumber : kSignals) sigaddset(&action.sa_mask, signalNumber);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
  gInstalled = true;
}

int CrashFile() { return gFd; }

void Uninstall() {
  if (gInstalled)
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  gInstalled = false;
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
  std::free(gHead);
  gHead = nullptr;
  gHeadLength = 0;
  gEntered = false;
}

}  // namespace FatalSignals
