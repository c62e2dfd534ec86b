/*
 * Runs a throwaway X server as a child process and drives it through the xrandr tool and Xlib.
 * Both start methods stop an earlier server, check what they need, make a fresh temporary folder
 * and hand an argument list to Spawn, which forks, execs and waits on a pipe for the display
 * number. That number becomes mDisplayName, by which the xrandr and EDID calls reach the server,
 * so they need a successful start first. A failed start puts its reason in *why.
 */
#include "support/XorgDummyServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;

// Shared with the end-to-end scripts.
const char kConfig[] = LUMETRA_SOURCE_DIR "/tests/support/xorg-dummy.conf";

bool DummyDriverInstalled() {
  for (const char* dir : {"/usr/lib/xorg/modules/drivers", "/usr/lib64/xorg/modules/drivers",
                          "/usr/local/lib/xorg/modules/drivers"})
    if (QFile::exists(QString::fromLatin1(dir) + "/dummy_drv.so")) return true;
  return false;
}

// Waits for a child to end, without sleeping, up to a deadline.
bool WaitForExit(int pid, int timeoutMs) {
  // A pidfd turns readable when its process ends, so poll returns at the exit or at the timeout.
  // When none can be opened, the wait is skipped and only the present state is checked.
  const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, 1, timeoutMs);
    close(pidfd);
  }
  int status = 0;
  // WNOHANG keeps this from blocking after a timeout. True means the child was reaped here, so its
  // pid must not be used again.
  return waitpid(pid, &status, WNOHANG) == pid;
}

bool Failed(QString* why, const QString& reason) {
  if (why) *why = "No private X server for this test: " + reason;
  return false;
}

}  // namespace

bool XorgDummyServer::Start(QString* why) {
  // The old server has to be gone before mDir is replaced below, because replacing it deletes the
  // folder that holds its logs.
  Stop();
  const QString xorg = QStandardPaths::findExecutable("Xorg");
  if (xorg.isEmpty()) return Failed(why, "Xorg is not installed (xserver-xorg-core)");
  if (!DummyDriverInstalled())
    return Failed(why, "the dummy driver is not installed (xserver-xorg-video-dummy)");
  if (geteuid() != 0) return Failed(why, "Xorg with a private configuration needs root");
  if (!QFile::exists(kConfig)) return Failed(why, QString::fromUtf8(kConfig) + " is missing");
  mDir = std::make_unique<QTemporaryDir>();
  if (!mDir->isValid() || !QDir(mDir->path()).mkdir("conf.d"))
    return Failed(why, "no temporary folder");
  // The empty conf.d takes the place of the system's configuration folder, so the snippets there
  // don't reach this server. Descriptor 3 is where Spawn puts the write end of its pipe.
  return Spawn({QFile::encodeName(xorg), "-config", kConfig, "-configdir",
                QFile::encodeName(mDir->filePath("conf.d")), "-logfile",
                QFile::encodeName(mDir->filePath("Xorg.log")), "-noreset", "-nolisten", "tcp",
                "-novtswitch", "-sharevts", "-displayfd", "3"},
               why);
}

bool XorgDummyServer::StartWithoutRandR(QString* why) {
  Stop();
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) return Failed(why, "Xvfb is not installed (xvfb)");
  mDir = std::make_unique<QTemporaryDir>();
  if (!mDir->isValid()) return Failed(why, "no temporary folder");
  return Spawn({QFile::encodeName(xvfb), "-extension", "RANDR", "-noreset", "-nolisten", "tcp",
                "-screen", "0", "1024x768x24", "-displayfd", "3"},
               why);
}

bool XorgDummyServer::Spawn(const QList<QByteArray>& args, QString* why) {
  // The array is built before the fork, since allocating memory in the child is not
  // async-signal-safe. It points into args, which has to live until the exec.
  std::vector<char*> argv;
  for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Failed(why, "no pipe");
  const int outFd = open(QFile::encodeName(mDir->filePath("stderr.txt")).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent pid shows that.
    if (getppid() != parent) _exit(127);
    setsid();
    dup2(nullFd, 0);
    dup2(outFd, 1);
    dup2(outFd, 2);
    // dup2 clears close-on-exec on the copy but does nothing when both descriptors are the same,
    // so a pipe end that already is 3 gets its flag cleared by hand.
    if (pipeFds[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(pipeFds[1], 3);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent kept its own write end open, read could not report end of file when the
  // server ends early.
  close(pipeFds[1]);
  close(outFd);
  close(nullFd);
  if (pid < 0) {
    close(pipeFds[0]);
    return Failed(why, "fork failed");
  }
  mPid = pid;

  // The server writes its display number and a line feed once it is ready.
  QByteArray number;
  QElapsedTimer elapsed;
  elapsed.start();
  bool done = false;
  // The number may come in pieces, so reading goes on until the line feed; each poll gets only
  // what is left of the timeout.
  while (!done && elapsed.elapsed() < kStartTimeoutMs) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, int(kStartTimeoutMs - elapsed.elapsed())) <= 0) break;
    char buffer[32];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the server ended without a display
    number.append(buffer, n);
    done = number.contains('\n');
  }
  close(pipeFds[0]);
  bool numeric = false;
  number.trimmed().toInt(&numeric);
  if (!done || !numeric) {
    const QString log = ServerLogTail();
    Stop();
    return Failed(why, args.first() + " did not start: " + log);
  }
  // The bytes "7" and a line feed give the display name ":7".
  mDisplayName = ":" + QString::fromLatin1(number.trimmed());
  return true;
}

void XorgDummyServer::Stop() {
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    if (!WaitForExit(mPid, kStopTimeoutMs)) {
      // SIGKILL cannot be caught, so the blocking wait after it needs no timeout; it reaps the
      // child and leaves no zombie.
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  mPid = -1;
  mDisplayName.clear();
}

QString XorgDummyServer::ServerLogTail() const {
  QString tail;
  for (const char* name : {"stderr.txt", "Xorg.log"}) {
    // Without a folder the name is empty and the open fails; a log that was not written is passed
    // over likewise.
    QFile f(mDir ? mDir->filePath(name) : QString());
    if (f.open(QIODevice::ReadOnly)) {
      const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
      for (const QString& line : lines)
        if (line.contains("(EE)") || line.contains("Fatal")) tail += line.trimmed() + " ";
    }
  }
  return tail.isEmpty() ? QStringLiteral("no error was logged") : tail.trimmed();
}

int XorgDummyServer::Xrandr(const QStringList& arguments, QString* output) const {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", mDisplayName);
  process.setProcessEnvironment(env);
  process.start("xrandr", arguments);
  // This also fails when xrandr cannot be started, so -1 covers a missing program, a timeout and a
  // crash; *output is left alone in the first two cases.
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  if (output) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool XorgDummyServer::EnableOutput(const QString& output, const QString& mode, int x, int y,
                                   double rate) const {
  Xrandr({"--addmode", output, mode});  // fails harmlessly when the output already has it
  QStringList args = {"--output", output, "--mode", mode, "--pos", QString("%1x%2").arg(x).arg(y)};
  if (Xrandr(args) != 0) return false;
  // The dummy driver reports the output connected, with the whole mode
  // pool, from its next probe on, which a plain query asks for.
  if (Xrandr({}) != 0) return false;
  return rate <= 0 || Xrandr(args << "--rate" << QString::number(rate)) == 0;
}

bool XorgDummyServer::SetEdid(const QString& output, const QByteArray& edid) const {
  Display* dpy = XOpenDisplay(mDisplayName.toLatin1().constData());
  if (!dpy) return false;
  bool found = false;
  if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy))) {
    for (int i = 0; i < res->noutput && !found; ++i) {
      XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
      if (info && output == QString::fromLatin1(info->name, info->nameLen)) {
        const Atom atom = XInternAtom(dpy, "EDID", False);
        if (edid.isEmpty())
          XRRDeleteOutputProperty(dpy, res->outputs[i], atom);
        else
          XRRChangeOutputProperty(dpy, res->outputs[i], atom, XA_INTEGER, 8, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(edid.constData()),
                                  int(edid.size()));
        found = true;
      }
      if (info) XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(res);
  }
  // Makes the server process the request before this returns, so a client that looks next finds
  // the change.
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return found;
}

QString XorgDummyServer::CurrentGeometry(const QString& output) const {
  QString text;
  if (Xrandr({}, &text) != 0) return {};
  for (const QString& line : text.split('\n')) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0] != output) continue;
    // In "DUMMY1 connected 1024x768+2048+0 (normal" the third word has both characters. The line
    // of an output that is off has no word with a plus, so the result is empty.
    for (const QString& word : words)
      if (word.contains('x') && word.contains('+')) return word;
    return {};
  }
  return {};
}
