/*
 * Runs a second process that puts the previous display mode back when the program ends, or lets a
 * confirmation deadline pass, with a mode change unsettled. WatchOver installs a launcher, and
 * Launch starts the same executable again with one end of a socket pair as its standard input.
 * There Main calls Watch, which feeds the bytes it reads through Take and TakeLine into mHeld,
 * mDeadline and mStoodDown, and then Restore acts on them. Message and Send make up the writing
 * side.
 */
#include "platform/display/ModeRevertWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/systemlog/SystemLog.h"

namespace {
constexpr auto kDeadlineKey = QLatin1String("deadline");
}  // namespace

// One message is one line: compact JSON contains no raw line feed, so the one added here marks the
// end for Take. An empty list has nothing to time, so its deadline is left out.
QByteArray ModeRevertWatcher::Message(const QList<PendingModeRevert::Entry>& entries,
                                      std::optional<qint64> deadline) {
  QJsonObject object = PendingModeRevert::ToObject(entries);
  if (deadline && !entries.isEmpty()) object.insert(kDeadlineKey, *deadline);
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Returns 0 or the errno of the failure, after which part of the message may already be sent. A
// stream socket may accept fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a closed
// peer into EPIPE instead of a SIGPIPE that could end the process.
int ModeRevertWatcher::Send(int socket, const QByteArray& message) {
  qsizetype sent = 0;
  while (sent < message.size()) {
    const ssize_t n =
        ::send(socket, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    sent += n;
  }
  return 0;
}

// Reads need not match lines, so an unfinished line waits in mPending: "ab" followed by "c\nd"
// yields the line "abc" and leaves "d". Returns false once the watcher has stood down, and bytes
// after that line are ignored.
bool ModeRevertWatcher::Take(QByteArrayView bytes) {
  while (!mStoodDown && !bytes.isEmpty()) {
    const qsizetype end = bytes.indexOf('\n');
    const QByteArrayView part = end < 0 ? bytes : bytes.first(end);
    if (!mSkippingLine) mPending.append(part);
    // No line of the program's comes near this; whatever does is no message.
    if (mPending.size() > PendingModeRevert::kLargestRecord) {
      // Clearing at once keeps the buffer bounded. The flag lasts until the next line feed, so the
      // tail of an oversized line is not taken for a message of its own.
      mPending.clear();
      mSkippingLine = true;
    }
    if (end < 0) break;
    if (!mSkippingLine) TakeLine(mPending);
    mPending.clear();
    mSkippingLine = false;
    bytes = bytes.sliced(end + 1);
  }
  return !mStoodDown;
}

// A line that is refused leaves the earlier state alone. One that is accepted replaces all of it,
// so a message without a deadline also cancels the previous deadline.
void ModeRevertWatcher::TakeLine(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject() ||
      !document.object().value(QStringLiteral("displays")).isArray())
    return;
  std::optional<qint64> deadline;
  if (document.object().contains(kDeadlineKey)) {
    const QJsonValue value = document.object().value(kDeadlineKey);
    // Never negative, and whole: anything else is no deadline of the program's.
    const qint64 ms = value.toInteger(-1);
    // A value such as 1500.5 or a string comes back as -1 and the whole line is refused, rather
    // than being held with no deadline.
    if (!value.isDouble() || ms < 0) return;
    deadline = ms;
  }
  mHeld = PendingModeRevert::FromObject(document.object());
  mStoodDown = mHeld.isEmpty();
  mDeadline = mStoodDown ? std::nullopt : deadline;
}

// Nothing returned means there is no time limit; 0 means due now. Deadline and now must come from
// the same clock: with 5000 and 4000 the wait is 1000 ms plus kGraceMs. The comparison before the
// addition prevents overflow for a huge deadline.
std::optional<qint64> ModeRevertWatcher::DueIn(qint64 now) const {
  if (mStoodDown || mHeld.isEmpty() || !mDeadline) return std::nullopt;
  const qint64 due = *mDeadline > LLONG_MAX - kGraceMs ? LLONG_MAX : *mDeadline + kGraceMs;
  return due <= now ? 0 : due - now;
}

ModeRevertWatcher::Outcome ModeRevertWatcher::Watch(int socket,
                                                    const std::function<qint64()>& now) {
  char buffer[4096];
  for (;;) {
    const std::optional<qint64> due = DueIn(now());
    pollfd input{socket, POLLIN, 0};
    // A timeout of -1 waits without limit. Even at 0, poll reports input that is already there, so
    // a message that has arrived is read before the deadline is acted upon.
    const int ready = ::poll(&input, 1, due ? int(std::min<qint64>(*due, INT_MAX)) : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Outcome::ProgramEnded;
    if (ready == 0) {
      // The timeout is capped at INT_MAX, so poll can return before the real deadline; the time is
      // checked again before giving up on the program.
      if (DueIn(now()) == 0) return Outcome::DeadlinePassed;
      continue;
    }
    const ssize_t got = ::read(socket, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read of 0 bytes means the other end is closed, which the kernel also does when the program
    // crashes.
    if (got <= 0) return Outcome::ProgramEnded;
    if (!Take(QByteArrayView(buffer, got))) return Outcome::StoodDown;
  }
}

void ModeRevertWatcher::Restore(DisplayServices& services, const QString& folder) const {
  if (mStoodDown || mHeld.isEmpty()) return;
  PendingModeRevert revert(services);
  revert.SetFolder(folder);
  revert.Adopt(mHeld);
  revert.Replay();
}

// Returns the program's end of the socket pair, which the caller then owns, or -1 with errno set.
int ModeRevertWatcher::Launch(const QByteArray& displayName, const QString& folder) {
  // All the children use is made here: between fork and exec only calls
  // that are safe in a copy of a threaded process run.
  const QByteArray encodedFolder = QFile::encodeName(folder);
  QByteArray name = displayName;
  QByteArray program = "lumetra";
  QByteArray argument = kArgument;
  QByteArray place = encodedFolder;
  char* argv[] = {program.data(), argument.data(), name.data(), place.data(), nullptr};
  struct rlimit limit {};
  const int lastDescriptor =
      ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
          ? int(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
          : 1 << 16;

  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return -1;
  // Tells whether the exec happened: it closes on success, carries errno
  // otherwise.
  int status[2];
  if (::pipe2(status, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(sockets[0]);
    ::close(sockets[1]);
    errno = error;
    return -1;
  }
  // No handler of the program's may run in the copies.
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = ::fork();
  if (child == 0) {
    // The middle process: leaves the program's session, so that a signal
    // to the program's group or terminal does not reach the watcher, and
    // ends at once, so that the watcher is nobody's child to reap.
    const auto fail = [&] {
      // Saves errno before write can change it and sends it to the parent. _exit is used so that
      // the copy neither runs the program's exit handlers nor flushes its buffers a second time.
      const int error = errno;
      (void)!::write(status[1], &error, sizeof error);
      ::_exit(127);
    };
    if (::setsid() < 0) fail();
    const pid_t watcher = ::fork();
    if (watcher < 0) fail();
    if (watcher > 0) ::_exit(0);
    // Main reads messages from standard input, so the socket goes to descriptor 0, below the range
    // marked next. The others are marked rather than closed, which keeps the status pipe usable if
    // execv fails.
    if (::dup2(sockets[1], STDIN_FILENO) < 0) fail();
    // Nothing else of the program's (its instance lock, its crash file)
    // outlives it in the watcher.
    if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
      for (int fd = 3; fd < lastDescriptor; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Ignored signals and the signal mask survive an exec, so both are reset for the watcher.
    // Handlers go first, since unblocking earlier could run one of the program's on a pending
    // signal.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv("/proc/self/exe", argv);
    fail();
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(sockets[1]);
  ::close(status[1]);
  int error = child < 0 ? forkError : 0;
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int told = 0;
    ssize_t got;
    // Waits until the exec closes the last write end, giving 0 bytes, or an errno arrives. The
    // parent must have closed its own write end above, or this read would never end.
    while ((got = ::read(status[0], &told, sizeof told)) < 0 && errno == EINTR) {
    }
    if (got == ssize_t(sizeof told)) error = told;
  }
  ::close(status[0]);
  if (error != 0) {
    ::close(sockets[0]);
    errno = error;
    return -1;
  }
  return sockets[0];
}

// Expects the display name and the folder after the argument that selects this mode. Exits with 2
// on wrong usage, 1 when the display cannot be opened, and 0 otherwise.
int ModeRevertWatcher::Main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Lumetra: %s needs a display and a folder\n", kArgument);
    return 2;
  }
  Platform::SetSystemLog(std::make_unique<LinuxSystemLog>());
  ModeRevertWatcher watcher;
  const Outcome outcome = watcher.Watch(STDIN_FILENO, &Scheduler::MonotonicNowMs);
  // The display is opened only past this point, when there is a mode to restore; a program that
  // ended before sending one leaves nothing held.
  if (outcome == Outcome::StoodDown || watcher.Held().isEmpty()) return 0;
  QString why;
  const std::unique_ptr<RandRDisplayServices> services =
      RandRDisplayServices::Open(QByteArray(argv[2]), &why);
  if (!services) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: the display modes to restore wait for the next start: ") + why);
    return 1;
  }
  CoreBasicUI::DebugLogTQR(
      outcome == Outcome::DeadlinePassed
          ? QStringLiteral("Lumetra: the program did not settle its display mode by the end of "
                           "the confirmation; restoring the previous mode.")
          : QStringLiteral("Lumetra: the program ended before its display mode was settled; "
                           "restoring the previous mode."));
  watcher.Restore(*services, QFile::decodeName(argv[3]));
  // The program learns it when it runs again; gone, it hears nothing.
  if (outcome == Outcome::DeadlinePassed) Send(STDIN_FILENO, kReverted);
  return 0;
}

// Does nothing for other display services or without an X11 display name, as the watcher has to
// open the display by name on its own. The launcher captures the name by value because it is
// called after this function has returned.
void ModeRevertWatcher::WatchOver(DisplayServices& services) {
  if (!dynamic_cast<RandRDisplayServices*>(&services)) return;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  const QByteArray name = x11 ? RandRConnection::NameOf(x11->display()) : QByteArray();
  if (name.isEmpty()) return;
  services.SetRevertWatcherLauncher([name](const QString& folder) { return Launch(name, folder); });
}
