#include "platform/display/RandRConnection.h"

#include <QHash>
#include <atomic>
#include <cmath>
#include <vector>

#include "base/RuntimeException.h"

// Xlib last: its macros (None, Status, Bool) collide with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/randr.h>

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
void OnXIOErrorExit(Display*, void* data) {
  static_cast<RandRConnection::Impl*>(data)->dead = true;
}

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
  if (xError >= impl.errorBase && xError < impl.errorBase + RRNumberErrors)
    return RandR::Error::kIllegalArgument;
  return RandR::Error::kFailure;
}

}  // namespace

namespace RandR {

ModeTable::ModeTable(std::initializer_list<Mode> modes) {
  Reserve(qsizetype(modes.size()));
  for (const Mode& mode : modes) Add(mode);
}

void ModeTable::Reserve(qsizetype count) {
  mModes.reserve(count);
  mPlaces.reserve(count);
}

void ModeTable::Add(Mode mode) {
  if (mPlaces.contains(mode.id)) return;
  mPlaces.insert(mode.id, mModes.size());
  mModes.append(std::move(mode));
}

const Mode* ModeTable::Find(quint32 id) const {
  const auto place = mPlaces.constFind(id);
  return place == mPlaces.constEnd() ? nullptr : &mModes[*place];
}

const Mode* ScreenState::FindMode(quint32 id) const { return modes.Find(id); }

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

double RefreshRate(quint64 dotClock, quint32 hTotal, quint32 vTotal, bool interlaced,
                   bool doubleScan) {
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

std::unique_ptr<RandRConnection> RandRConnection::Open(const QByteArray& displayName,
                                                       QString* why) {
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    return std::unique_ptr<RandRConnection>();
  };
  Display* dpy = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
  const QString shown = QString::fromLocal8Bit(
      XDisplayName(displayName.isEmpty() ? nullptr : displayName.constData()));
  if (!dpy) return fail("cannot open X display \"" + shown + "\"");
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor)) {
    XCloseDisplay(dpy);
    return fail("X display \"" + shown + "\" has no RandR extension");
  }
  if (major < 1 || (major == 1 && minor < 2)) {
    XCloseDisplay(dpy);
    return fail(QStringLiteral("X display \"%1\" has RandR %2.%3, older than 1.2")
                    .arg(shown)
                    .arg(major)
                    .arg(minor));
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

QString RandRConnection::DisplayName() const {
  return QString::fromLocal8Bit(DisplayString(d->dpy));
}

int RandRConnection::FileDescriptor() const { return ConnectionNumber(d->dpy); }

int RandRConnection::RandRMinorVersion() const { return d->minor; }

int RandRConnection::ProbeCount() { return gProbeCount.load(); }

QByteArray RandRConnection::NameOf(struct _XDisplay* display) {
  return display ? QByteArray(DisplayString(display)) : QByteArray();
}

namespace {

// The resource lists of either reply kind, copied out.
struct Resources {
  quint64 configTimestamp = 0;
  std::vector<xcb_randr_crtc_t> crtcs;
  std::vector<xcb_randr_output_t> outputs;
  std::vector<xcb_randr_mode_info_t> modes;
  QByteArray names;
};

template <typename Reply, typename Crtcs, typename Outputs, typename Modes, typename Names>
Resources CopyResources(const Reply* r, Crtcs crtcs, Outputs outputs, Modes modes, Names names) {
  Resources res;
  res.configTimestamp = r->config_timestamp;
  res.crtcs.assign(crtcs(r), crtcs(r) + r->num_crtcs);
  res.outputs.assign(outputs(r), outputs(r) + r->num_outputs);
  res.modes.assign(modes(r), modes(r) + r->num_modes);
  res.names = QByteArray(reinterpret_cast<const char*>(names(r)), r->names_len);
  return res;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &free);
}

// A reply, or null when the request failed; the error is dropped, as a
// failure here means the object has gone.
template <typename Cookie, typename Function>
auto Answer(xcb_connection_t* c, Cookie cookie, Function reply) {
  xcb_generic_error_t* error = nullptr;
  auto* r = reply(c, cookie, &error);
  free(error);
  return Take(r);
}

double FixedToDouble(xcb_render_fixed_t f) { return f / 65536.0; }

// The scale of a transform that only scales; 1 x 1 for any other.
void PlainScale(const xcb_render_transform_t& t, double& sx, double& sy) {
  sx = sy = 1;
  const bool plain = t.matrix12 == 0 && t.matrix13 == 0 && t.matrix21 == 0 && t.matrix23 == 0 &&
                     t.matrix31 == 0 && t.matrix32 == 0 && t.matrix33 == (1 << 16);
  if (plain && t.matrix11 > 0 && t.matrix22 > 0) {
    sx = FixedToDouble(t.matrix11);
    sy = FixedToDouble(t.matrix22);
  }
}

QList<quint32> Ids(const quint32* ids, int count) { return QList<quint32>(ids, ids + count); }

}  // namespace

RandR::ScreenState RandRConnection::ReadState() {
  if (d->dead)
    throw PlatformException("the X server connection is closed", RandR::Error::kInvalidConnection);
  Display* dpy = d->dpy;
  xcb_connection_t* c = XGetXCBConnection(dpy);
  const xcb_window_t root = xcb_window_t(d->root);
  auto lost = [&] {
    if (xcb_connection_has_error(c)) d->dead = true;
    return d->dead;
  };

  // Every request goes out before any answer is awaited: two round trips
  // in all, however many outputs the server has.
  static std::atomic<bool> probed{false};
  const bool probe = !probed.exchange(true);
  xcb_randr_get_screen_resources_cookie_t probing{};
  xcb_randr_get_screen_resources_current_cookie_t current{};
  // Probing asks every driver to re-detect its monitors, which can take
  // long; the server keeps what it found, so once per process is enough.
  if (probe) {
    ++gProbeCount;
    probing = xcb_randr_get_screen_resources(c, root);
  } else {
    current = xcb_randr_get_screen_resources_current(c, root);
  }
  const auto geometryCookie = xcb_get_geometry(c, root);
  const auto rangeCookie = xcb_randr_get_screen_size_range(c, root);
  const auto primaryCookie = d->minor >= 3 ? xcb_randr_get_output_primary(c, root)
                                           : xcb_randr_get_output_primary_cookie_t{};

  Resources res;
  if (probe) {
    if (auto r = Answer(c, probing, xcb_randr_get_screen_resources_reply))
      res = CopyResources(
          r.get(), xcb_randr_get_screen_resources_crtcs, xcb_randr_get_screen_resources_outputs,
          xcb_randr_get_screen_resources_modes, xcb_randr_get_screen_resources_names);
    else
      res.configTimestamp = ~quint64(0);
  } else {
    if (auto r = Answer(c, current, xcb_randr_get_screen_resources_current_reply))
      res = CopyResources(r.get(), xcb_randr_get_screen_resources_current_crtcs,
                          xcb_randr_get_screen_resources_current_outputs,
                          xcb_randr_get_screen_resources_current_modes,
                          xcb_randr_get_screen_resources_current_names);
    else
      res.configTimestamp = ~quint64(0);
  }
  RandR::ScreenState state;
  if (auto g = Answer(c, geometryCookie, xcb_get_geometry_reply)) {
    state.width = g->width;
    state.height = g->height;
  }
  if (auto r = Answer(c, rangeCookie, xcb_randr_get_screen_size_range_reply)) {
    state.minWidth = r->min_width;
    state.minHeight = r->min_height;
    state.maxWidth = r->max_width;
    state.maxHeight = r->max_height;
  }
  if (d->minor >= 3)
    if (auto r = Answer(c, primaryCookie, xcb_randr_get_output_primary_reply))
      state.primary = r->output;
  if (lost()) throw PlatformException("the X server went away", RandR::Error::kInvalidConnection);
  if (res.configTimestamp == ~quint64(0))
    throw PlatformException("RandR screen resources are unavailable", RandR::Error::kFailure);

  state.configTimestamp = res.configTimestamp;
  state.depth = DefaultDepth(dpy, DefaultScreen(dpy));
  state.mmWidth = DisplayWidthMM(dpy, DefaultScreen(dpy));
  state.mmHeight = DisplayHeightMM(dpy, DefaultScreen(dpy));

  state.modes.Reserve(qsizetype(res.modes.size()));
  int nameOffset = 0;
  for (const xcb_randr_mode_info_t& m : res.modes) {
    RandR::Mode mode;
    mode.id = m.id;
    mode.name = QString::fromLatin1(res.names.mid(nameOffset, m.name_len));
    nameOffset += m.name_len;
    mode.width = m.width;
    mode.height = m.height;
    mode.interlaced = (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) != 0;
    mode.doubleScan = (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) != 0;
    mode.refreshHz =
        RandR::RefreshRate(m.dot_clock, m.htotal, m.vtotal, mode.interlaced, mode.doubleScan);
    state.modes.Add(std::move(mode));
  }

  std::vector<xcb_randr_get_crtc_info_cookie_t> crtcCookies;
  std::vector<xcb_randr_get_crtc_transform_cookie_t> transformCookies;
  for (xcb_randr_crtc_t crtc : res.crtcs) {
    crtcCookies.push_back(xcb_randr_get_crtc_info(c, crtc, xcb_timestamp_t(res.configTimestamp)));
    if (d->minor >= 3) transformCookies.push_back(xcb_randr_get_crtc_transform(c, crtc));
  }
  std::vector<xcb_randr_get_output_info_cookie_t> outputCookies;
  std::vector<xcb_randr_get_output_property_cookie_t> edidCookies;
  for (xcb_randr_output_t output : res.outputs) {
    outputCookies.push_back(
        xcb_randr_get_output_info(c, output, xcb_timestamp_t(res.configTimestamp)));
    // 32 KB: the most an EDID with all its extension blocks can take.
    edidCookies.push_back(xcb_randr_get_output_property(c, output, xcb_atom_t(d->edidAtom),
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 8192, 0, 0));
  }

  // An output or CRTC that vanished while we read answers with an error,
  // which xcb hands back here: it is left out.
  for (size_t i = 0; i < res.crtcs.size(); ++i) {
    auto info = Answer(c, crtcCookies[i], xcb_randr_get_crtc_info_reply);
    auto transform = d->minor >= 3
                         ? Answer(c, transformCookies[i], xcb_randr_get_crtc_transform_reply)
                         : Take<xcb_randr_get_crtc_transform_reply_t>(nullptr);
    if (!info) continue;
    RandR::Crtc crtc;
    crtc.id = res.crtcs[i];
    crtc.x = info->x;
    crtc.y = info->y;
    crtc.width = info->width;
    crtc.height = info->height;
    crtc.mode = info->mode;
    crtc.rotation = info->rotation;
    crtc.outputs = Ids(xcb_randr_get_crtc_info_outputs(info.get()), info->num_outputs);
    crtc.possibleOutputs =
        Ids(xcb_randr_get_crtc_info_possible(info.get()), info->num_possible_outputs);
    if (crtc.mode && transform) PlainScale(transform->current_transform, crtc.scaleX, crtc.scaleY);
    state.crtcs.append(crtc);
  }
  for (size_t i = 0; i < res.outputs.size(); ++i) {
    auto info = Answer(c, outputCookies[i], xcb_randr_get_output_info_reply);
    auto edid = Answer(c, edidCookies[i], xcb_randr_get_output_property_reply);
    if (!info) continue;
    RandR::Output output;
    output.id = res.outputs[i];
    output.name = QString::fromLocal8Bit(
        reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
        xcb_randr_get_output_info_name_length(info.get()));
    output.crtc = info->crtc;
    output.connected = info->connection == XCB_RANDR_CONNECTION_CONNECTED ||
                       (info->connection == XCB_RANDR_CONNECTION_UNKNOWN && info->crtc != 0);
    output.crtcs = Ids(xcb_randr_get_output_info_crtcs(info.get()), info->num_crtcs);
    output.mmWidth = int(info->mm_width);
    output.mmHeight = int(info->mm_height);
    output.modes = Ids(xcb_randr_get_output_info_modes(info.get()), info->num_modes);
    output.preferredCount = info->num_preferred;
    if (output.connected && edid && edid->type == XCB_ATOM_INTEGER && edid->format == 8)
      output.edid =
          QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(edid.get())),
                     xcb_randr_get_output_property_data_length(edid.get()));
    state.outputs.append(output);
  }
  if (lost()) throw PlatformException("the X server went away", RandR::Error::kInvalidConnection);
  return state;
}

// Also takes over what xcb read while it waited for our replies, without
// flushing or blocking.
bool RandRConnection::HasQueuedNotices() {
  return !d->dead && XEventsQueued(d->dpy, QueuedAfterReading) > 0;
}

bool RandRConnection::DrainNotices() {
  bool randr = false;
  while (!d->dead && XPending(d->dpy) > 0) {
    XEvent event;
    XNextEvent(d->dpy, &event);
    // Keeps Xlib's idea of the screen size current.
    XRRUpdateConfiguration(&event);
    if (event.type == d->eventBase + RRScreenChangeNotify || event.type == d->eventBase + RRNotify)
      randr = true;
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
  const Status status = XRRSetCrtcConfig(
      d->dpy, &resources, setting.crtc, CurrentTime, setting.x, setting.y, setting.mode,
      Rotation(setting.rotation), outputs.empty() ? nullptr : outputs.data(), int(outputs.size()));
  const int error = ErrorNumber(*d, trap.Finish());
  if (error) return error;
  switch (status) {
    case RRSetConfigSuccess:
      return RandR::Error::kNone;
    case RRSetConfigInvalidConfigTime:
    case RRSetConfigInvalidTime:
      return RandR::Error::kCannotComplete;
    default:
      return RandR::Error::kFailure;
  }
}

namespace {

quint16 LinearLevel(int entry, int size) {
  return static_cast<quint16>(std::lround(65535.0 * entry / (size - 1)));
}

}  // namespace

bool RandR::GammaRamp::IsLinear() const {
  const int size = int(red.size());
  if (size < 2 || green.size() != red.size() || blue.size() != red.size()) return false;
  for (int i = 0; i < size; ++i) {
    const quint16 level = LinearLevel(i, size);
    if (red[i] != level || green[i] != level || blue[i] != level) return false;
  }
  return true;
}

std::optional<RandR::GammaRamp> RandRConnection::ReadGamma(quint32 crtc) {
  if (d->dead) return std::nullopt;
  ErrorTrap trap(*d);
  XRRCrtcGamma* gamma = XRRGetCrtcGamma(d->dpy, crtc);
  const int error = trap.Finish();
  if (!gamma) return std::nullopt;
  std::optional<RandR::GammaRamp> ramp;
  if (!error && gamma->size >= 2) {
    ramp.emplace();
    ramp->red.assign(gamma->red, gamma->red + gamma->size);
    ramp->green.assign(gamma->green, gamma->green + gamma->size);
    ramp->blue.assign(gamma->blue, gamma->blue + gamma->size);
  }
  XRRFreeGamma(gamma);
  return ramp;
}

int RandRConnection::SetGamma(quint32 crtc, const RandR::GammaRamp& ramp) {
  if (d->dead) return RandR::Error::kInvalidConnection;
  ErrorTrap trap(*d);
  const int size = XRRGetCrtcGammaSize(d->dpy, crtc);
  if (int error = ErrorNumber(*d, trap.Finish())) return error;
  if (size < 2) return RandR::Error::kNone;
  XRRCrtcGamma* gamma = XRRAllocGamma(size);
  if (!gamma) return RandR::Error::kCannotComplete;
  const bool fits = qsizetype(ramp.red.size()) == size && ramp.green.size() == ramp.red.size() &&
                    ramp.blue.size() == ramp.red.size();
  for (int i = 0; i < size; ++i) {
    if (fits) {
      gamma->red[i] = ramp.red[i];
      gamma->green[i] = ramp.green[i];
      gamma->blue[i] = ramp.blue[i];
    } else {
      gamma->red[i] = gamma->green[i] = gamma->blue[i] = LinearLevel(i, size);
    }
  }
  ErrorTrap setTrap(*d);
  XRRSetCrtcGamma(d->dpy, crtc, gamma);
  XRRFreeGamma(gamma);
  return ErrorNumber(*d, setTrap.Finish());
}
