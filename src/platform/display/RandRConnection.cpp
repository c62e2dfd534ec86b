#include "platform/display/RandRConnection.h"

#include <QHash>
#include <atomic>
#include <cmath>
#include <vector>

#include "foundation/RuntimeException.h"

// Xlib last: its macros (None, Status, Bool) collide with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

std::atomic<int> gProbeCount{0};

}  // namespace

struct RandRConnection::Impl {
  Display* dpy = nullptr;
  Window root = 0;
  int eventBase = 0;
  int errorBase = 0;
  int minor = 0;
  Atom edidAtom = 0;
  bool dead = false;
  int firstError = 0;  // X error code of the first error since the trap began
};

namespace {

// Xlib's error handlers are process-wide; ours answer for our connections
// and pass everything else to the handlers that were there before.
QHash<Display*, RandRConnection::Impl*>& Connections() {
  static QHash<Display*, RandRConnection::Impl*> connections;
  return connections;
}
XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousIOErrorHandler = nullptr;

int OnXError(Display* dpy, XErrorEvent* event) {
  if (auto* impl = Connections().value(dpy)) {
    if (!impl->firstError) impl->firstError = event->error_code;
    return 0;
  }
  return gPreviousErrorHandler ? gPreviousErrorHandler(dpy, event) : 0;
}

int OnXIOError(Display* dpy) {
  if (auto* impl = Connections().value(dpy)) {
    impl->dead = true;
    return 0;
  }
  return gPreviousIOErrorHandler ? gPreviousIOErrorHandler(dpy) : 0;
}

// Xlib would end the process here; returning makes the pending call fail.
void OnXIOErrorExit(Display*, void* data) { static_cast<RandRConnection::Impl*>(data)->dead = true; }

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  gPreviousErrorHandler = XSetErrorHandler(OnXError);
  gPreviousIOErrorHandler = XSetIOErrorHandler(OnXIOError);
}

// Collects the X errors of the calls made while it lives.
class ErrorTrap {
 public:
  explicit ErrorTrap(RandRConnection::Impl& impl) : mImpl(impl) { mImpl.firstError = 0; }
  // Waits for the server's answer to everything sent; the X error code or 0.
  int Finish() {
    if (!mImpl.dead) XSync(mImpl.dpy, False);
    return mImpl.firstError;
  }

 private:
  RandRConnection::Impl& mImpl;
};

int ErrorNumber(const RandRConnection::Impl& impl, int xError) {
  if (impl.dead) return RandR::Error::kInvalidConnection;
  if (xError == 0) return RandR::Error::kNone;
  if (xError == BadMatch) return RandR::Error::kIllegalArgument;
  if (xError == BadValue) return RandR::Error::kRangeCheck;
  if (xError == BadAlloc) return RandR::Error::kCannotComplete;
  if (xError >= impl.errorBase && xError < impl.errorBase + RRNumberErrors) return RandR::Error::kIllegalArgument;
  return RandR::Error::kFailure;
}

double FixedToDouble(XFixed f) { return f / 65536.0; }

// The scale of a transform that only scales; 1 x 1 for any other.
void PlainScale(const XTransform& t, double& sx, double& sy) {
  sx = sy = 1;
  const double m00 = FixedToDouble(t.matrix[0][0]), m11 = FixedToDouble(t.matrix[1][1]);
  const bool plain = t.matrix[0][1] == 0 && t.matrix[0][2] == 0 && t.matrix[1][0] == 0 && t.matrix[1][2] == 0 &&
                     t.matrix[2][0] == 0 && t.matrix[2][1] == 0 && t.matrix[2][2] == XDoubleToFixed(1);
  if (plain && m00 > 0 && m11 > 0) {
    sx = m00;
    sy = m11;
  }
}

QList<quint32> Ids(const unsigned long* ids, int count) {
  QList<quint32> list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) list.append(quint32(ids[i]));
  return list;
}

}  // namespace

namespace RandR {

const Mode* ScreenState::FindMode(quint32 id) const {
  for (const Mode& m : modes)
    if (m.id == id) return &m;
  return nullptr;
}

const Crtc* ScreenState::FindCrtc(quint32 id) const {
  for (const Crtc& c : crtcs)
    if (c.id == id) return &c;
  return nullptr;
}

const Output* ScreenState::FindOutput(quint32 id) const {
  for (const Output& o : outputs)
    if (o.id == id) return &o;
  return nullptr;
}

double RefreshRate(quint64 dotClock, quint32 hTotal, quint32 vTotal, bool interlaced, bool doubleScan) {
  double lines = vTotal;
  if (doubleScan) lines *= 2;
  if (interlaced) lines /= 2;
  if (dotClock == 0 || hTotal == 0 || lines <= 0) return 0;
  return double(dotClock) / (double(hTotal) * lines);
}

double RotationDegrees(quint16 rotation) {
  if (rotation & RR_Rotate_90) return 270;
  if (rotation & RR_Rotate_180) return 180;
  if (rotation & RR_Rotate_270) return 90;
  return 0;
}

bool SwapsAxes(quint16 rotation) { return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

}  // namespace RandR

std::unique_ptr<RandRConnection> RandRConnection::Open(const QByteArray& displayName, QString* why) {
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    return std::unique_ptr<RandRConnection>();
  };
  Display* dpy = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
  const QString shown = QString::fromLocal8Bit(XDisplayName(displayName.isEmpty() ? nullptr : displayName.constData()));
  if (!dpy) return fail("cannot open X display \"" + shown + "\"");
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor)) {
    XCloseDisplay(dpy);
    return fail("X display \"" + shown + "\" has no RandR extension");
  }
  if (major < 1 || (major == 1 && minor < 2)) {
    XCloseDisplay(dpy);
    return fail(QStringLiteral("X display \"%1\" has RandR %2.%3, older than 1.2").arg(shown).arg(major).arg(minor));
  }

  std::unique_ptr<RandRConnection> connection(new RandRConnection);
  connection->d = std::make_unique<Impl>();
  Impl& impl = *connection->d;
  impl.dpy = dpy;
  impl.root = DefaultRootWindow(dpy);
  impl.eventBase = eventBase;
  impl.errorBase = errorBase;
  impl.minor = major > 1 ? 99 : minor;
  impl.edidAtom = XInternAtom(dpy, RR_PROPERTY_RANDR_EDID, False);
  InstallHandlers();
  Connections().insert(dpy, &impl);
  XSetIOErrorExitHandler(dpy, OnXIOErrorExit, &impl);
  XRRSelectInput(dpy, impl.root,
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask |
                     RROutputPropertyNotifyMask);
  XSync(dpy, False);
  return connection;
}

RandRConnection::~RandRConnection() {
  if (!d) return;
  XCloseDisplay(d->dpy);  // also safe on a connection that went dead
  Connections().remove(d->dpy);
}

bool RandRConnection::IsAlive() const { return !d->dead; }

QString RandRConnection::DisplayName() const { return QString::fromLocal8Bit(DisplayString(d->dpy)); }

int RandRConnection::FileDescriptor() const { return ConnectionNumber(d->dpy); }

int RandRConnection::RandRMinorVersion() const { return d->minor; }

int RandRConnection::ProbeCount() { return gProbeCount.load(); }

QByteArray RandRConnection::NameOf(struct _XDisplay* display) { return display ? QByteArray(DisplayString(display)) : QByteArray(); }

RandR::ScreenState RandRConnection::ReadState() {
  if (d->dead) throw PlatformException("the X server connection is closed", RandR::Error::kInvalidConnection);
  Display* dpy = d->dpy;
  ErrorTrap trap(*d);
  // Probing asks every driver to re-detect its monitors, which can take
  // long; the server keeps what it found, so once per process is enough.
  static std::atomic<bool> probed{false};
  XRRScreenResources* res = nullptr;
  if (!probed.exchange(true)) {
    ++gProbeCount;
    res = XRRGetScreenResources(dpy, d->root);
  } else {
    res = XRRGetScreenResourcesCurrent(dpy, d->root);
  }
  if (!res || d->dead) {
    if (res) XRRFreeScreenResources(res);
    throw PlatformException("RandR screen resources are unavailable",
                            d->dead ? RandR::Error::kInvalidConnection : RandR::Error::kFailure);
  }

  RandR::ScreenState state;
  state.configTimestamp = res->configTimestamp;
  state.depth = DefaultDepth(dpy, DefaultScreen(dpy));
  state.mmWidth = DisplayWidthMM(dpy, DefaultScreen(dpy));
  state.mmHeight = DisplayHeightMM(dpy, DefaultScreen(dpy));
  {
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(dpy, d->root, &rootReturn, &x, &y, &w, &h, &border, &depth)) {
      state.width = int(w);
      state.height = int(h);
    }
  }
  XRRGetScreenSizeRange(dpy, d->root, &state.minWidth, &state.minHeight, &state.maxWidth, &state.maxHeight);
  if (d->minor >= 3) state.primary = quint32(XRRGetOutputPrimary(dpy, d->root));

  state.modes.reserve(res->nmode);
  for (int i = 0; i < res->nmode; ++i) {
    const XRRModeInfo& m = res->modes[i];
    RandR::Mode mode;
    mode.id = quint32(m.id);
    mode.name = QString::fromLatin1(m.name, int(m.nameLength));
    mode.width = int(m.width);
    mode.height = int(m.height);
    mode.interlaced = (m.modeFlags & RR_Interlace) != 0;
    mode.doubleScan = (m.modeFlags & RR_DoubleScan) != 0;
    mode.refreshHz = RandR::RefreshRate(m.dotClock, m.hTotal, m.vTotal, mode.interlaced, mode.doubleScan);
    state.modes.append(mode);
  }

  for (int i = 0; i < res->ncrtc && !d->dead; ++i) {
    XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res, res->crtcs[i]);
    if (!info) continue;  // gone while we read
    RandR::Crtc crtc;
    crtc.id = quint32(res->crtcs[i]);
    crtc.x = info->x;
    crtc.y = info->y;
    crtc.width = int(info->width);
    crtc.height = int(info->height);
    crtc.mode = quint32(info->mode);
    crtc.rotation = info->rotation;
    crtc.outputs = Ids(info->outputs, info->noutput);
    crtc.possibleOutputs = Ids(info->possible, info->npossible);
    XRRFreeCrtcInfo(info);
    XRRCrtcTransformAttributes* transform = nullptr;
    if (crtc.mode && d->minor >= 3 && XRRGetCrtcTransform(dpy, crtc.id, &transform) && transform) {
      PlainScale(transform->currentTransform, crtc.scaleX, crtc.scaleY);
      XFree(transform);
    }
    state.crtcs.append(crtc);
  }

  for (int i = 0; i < res->noutput && !d->dead; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
    if (!info) continue;  // gone while we read
    RandR::Output output;
    output.id = quint32(res->outputs[i]);
    output.name = QString::fromLocal8Bit(info->name, info->nameLen);
    output.crtc = quint32(info->crtc);
    output.connected =
        info->connection == RR_Connected || (info->connection == RR_UnknownConnection && info->crtc != 0);
    output.crtcs = Ids(info->crtcs, info->ncrtc);
    output.mmWidth = int(info->mm_width);
    output.mmHeight = int(info->mm_height);
    output.modes = Ids(info->modes, info->nmode);
    output.preferredCount = info->npreferred;
    XRRFreeOutputInfo(info);
    if (output.connected) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      // 32 KB: the most an EDID with all its extension blocks can take.
      if (XRRGetOutputProperty(dpy, output.id, d->edidAtom, 0, 8192, False, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success &&
          type == XA_INTEGER && format == 8 && data)
        output.edid = QByteArray(reinterpret_cast<const char*>(data), int(items));
      if (data) XFree(data);
    }
    state.outputs.append(output);
  }
  XRRFreeScreenResources(res);
  trap.Finish();  // errors of vanished outputs and CRTCs are expected here
  if (d->dead) throw PlatformException("the X server went away", RandR::Error::kInvalidConnection);
  return state;
}

bool RandRConnection::HasQueuedNotices() { return !d->dead && XEventsQueued(d->dpy, QueuedAlready) > 0; }

bool RandRConnection::DrainNotices() {
  bool randr = false;
  while (!d->dead && XPending(d->dpy) > 0) {
    XEvent event;
    XNextEvent(d->dpy, &event);
    // Keeps Xlib's idea of the screen size current.
    XRRUpdateConfiguration(&event);
    if (event.type == d->eventBase + RRScreenChangeNotify || event.type == d->eventBase + RRNotify) randr = true;
  }
  return randr;
}

int RandRConnection::Grab() {
  if (d->dead) return RandR::Error::kInvalidConnection;
  ErrorTrap trap(*d);
  XGrabServer(d->dpy);
  return ErrorNumber(*d, trap.Finish());
}

int RandRConnection::Ungrab() {
  if (d->dead) return RandR::Error::kInvalidConnection;
  ErrorTrap trap(*d);
  XUngrabServer(d->dpy);
  return ErrorNumber(*d, trap.Finish());
}

int RandRConnection::SetScreenSize(int width, int height, int mmWidth, int mmHeight) {
  if (d->dead) return RandR::Error::kInvalidConnection;
  ErrorTrap trap(*d);
  XRRSetScreenSize(d->dpy, d->root, width, height, mmWidth, mmHeight);
  return ErrorNumber(*d, trap.Finish());
}

int RandRConnection::SetCrtc(const RandR::CrtcSetting& setting, quint64 configTimestamp) {
  if (d->dead) return RandR::Error::kInvalidConnection;
  // Only the configuration timestamp of the resources is sent.
  XRRScreenResources resources{};
  resources.configTimestamp = Time(configTimestamp);
  std::vector<RROutput> outputs(setting.outputs.begin(), setting.outputs.end());
  ErrorTrap trap(*d);
  const Status status =
      XRRSetCrtcConfig(d->dpy, &resources, setting.crtc, CurrentTime, setting.x, setting.y, setting.mode,
                       Rotation(setting.rotation), outputs.empty() ? nullptr : outputs.data(), int(outputs.size()));
  const int error = ErrorNumber(*d, trap.Finish());
  if (error) return error;
  switch (status) {
    case RRSetConfigSuccess: return RandR::Error::kNone;
    case RRSetConfigInvalidConfigTime:
    case RRSetConfigInvalidTime: return RandR::Error::kCannotComplete;
    default: return RandR::Error::kFailure;
  }
}
