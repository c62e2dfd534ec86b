/*
 * Reads the X screen's CRTCs, outputs, modes and gamma ramps over xcb into plain values, and sends
 * changes to the server. Hear turns RandR events into notices; MarkStale compares a notice with
 * the last state read and gathers what is in doubt; Refresh then reads that part again, or falls
 * back to ReadState when the pieces no longer fit together. Both read through ReadBatch, whose Ask
 * methods must come before the matching Take methods. ReadState and Refresh throw when the
 * connection is lost, while the methods that change something return an error number.
 */
#include "platform/display/RandRConnection.h"

#include <QHash>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/RuntimeException.h"
#include "platform/x11/X11Connection.h"

// X headers last: their macros collide with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/randr.h>
#include <xcb/randr.h>

namespace {

// Counts the reads that made the server probe its hardware, across all connections of the process.
std::atomic<int> gProbeCount{0};

// Whether an output counts as connected: a driver that cannot tell says
// "unknown", and one it drives is there.
bool Connected(quint8 connection, quint32 crtc) {
  return connection == XCB_RANDR_CONNECTION_CONNECTED ||
         (connection == XCB_RANDR_CONNECTION_UNKNOWN && crtc != 0);
}

}  // namespace

// The state behind a connection. The X11Connection is shared, so the listener has to be taken off
// it before this object goes.
struct RandRConnection::Impl {
  std::shared_ptr<X11Connection> connection;
  int listener = 0;
  // The server hands out an extension's event and error numbers at run time; RandR's own constants
  // count from these two bases.
  quint8 eventBase = 0;
  quint8 errorBase = 0;
  int minor = 0;
  xcb_atom_t edidAtom = 0;
  // The screen's size in millimetres, as the last screen change told.
  int mmWidth = 0;
  int mmHeight = 0;
  QList<RandR::Notice> notices;  // since the last look
  std::function<void()> heard;

  xcb_connection_t* c() const { return connection->get(); }
  bool Dead() const { return !connection->IsAlive(); }
  bool Hear(const xcb_generic_event_t& event);
};

namespace {

// Unlooked at, notices are kept up to this many; beyond, one naming
// everything stands for them all.
constexpr qsizetype kKeptNotices = 1024;

}  // namespace

// Turns one X event into a notice and keeps it. Events for other root windows and of other kinds
// are passed over. The result is false on each path, so it does not tell whether a notice was
// kept.
bool RandRConnection::Impl::Hear(const xcb_generic_event_t& event) {
  using Kind = RandR::Notice::Kind;
  // The top bit marks an event that another client sent with SendEvent; without the mask it would
  // match neither number.
  const quint8 type = event.response_type & 0x7f;
  RandR::Notice notice;
  if (type == eventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
    const auto& change = reinterpret_cast<const xcb_randr_screen_change_notify_event_t&>(event);
    if (change.root != connection->Root()) return false;
    // The sizes come turned with the first CRTC.
    const bool swapped = RandR::SwapsAxes(change.rotation);
    // Kept beyond the notice because the geometry reply carries pixels alone: TakeScreen fills in
    // the millimetres from here. An event of 1920 by 1080 with a quarter turn gives a notice of
    // 1080 by 1920, and the millimetres are swapped with it.
    mmWidth = swapped ? change.mheight : change.mwidth;
    mmHeight = swapped ? change.mwidth : change.mheight;
    notice.configTimestamp = change.config_timestamp;
    notice.width = swapped ? change.height : change.width;
    notice.height = swapped ? change.width : change.height;
    notice.mmWidth = mmWidth;
    notice.mmHeight = mmHeight;
  } else if (type == eventBase + XCB_RANDR_NOTIFY) {
    const auto& change = reinterpret_cast<const xcb_randr_notify_event_t&>(event);
    switch (change.subCode) {
      case XCB_RANDR_NOTIFY_CRTC_CHANGE: {
        const xcb_randr_crtc_change_t& crtc = change.u.cc;
        if (crtc.window != connection->Root()) return false;
        notice = {.kind = Kind::Crtc,
                  .id = crtc.crtc,
                  .x = crtc.x,
                  .y = crtc.y,
                  .mode = crtc.mode,
                  .rotation = crtc.rotation};
        break;
      }
      case XCB_RANDR_NOTIFY_OUTPUT_CHANGE: {
        const xcb_randr_output_change_t& output = change.u.oc;
        if (output.window != connection->Root()) return false;
        notice = {.kind = Kind::Output,
                  .id = output.output,
                  .configTimestamp = output.config_timestamp,
                  .mode = output.mode,
                  .crtc = output.crtc,
                  .connected = Connected(output.connection, output.crtc)};
        break;
      }
      case XCB_RANDR_NOTIFY_OUTPUT_PROPERTY:
        if (change.u.op.window != connection->Root()) return false;
        notice.kind = Kind::OutputProperty;
        notice.id = change.u.op.output;
        notice.property = change.u.op.atom;
        break;
      case XCB_RANDR_NOTIFY_RESOURCE_CHANGE:
        if (change.u.rc.window != connection->Root()) return false;
        notice.kind = Kind::Resources;
        break;
      default:
        return false;  // providers and leases: nothing the program reads
    }
  } else {
    return false;
  }
  if (notices.size() >= kKeptNotices) notices = {RandR::Notice{Kind::Resources}};
  notices.append(notice);
  // Called after the notice is in the list, so that a callback which takes the notices finds this
  // one too.
  if (heard) heard();
  return false;
}

namespace {

// The error number of a request's X error (0 for none).
int ErrorNumber(const RandRConnection::Impl& impl, int xError) {
  // Asked first: on a dead connection no X error arrives, and the 0 would pass for success.
  if (impl.Dead()) return RandR::Error::kInvalidConnection;
  if (xError == 0) return RandR::Error::kNone;
  if (xError == BadMatch) return RandR::Error::kIllegalArgument;
  if (xError == BadValue) return RandR::Error::kRangeCheck;
  if (xError == BadAlloc) return RandR::Error::kCannotComplete;
  // RandR's own errors, such as a bad output, CRTC or mode, start at the base the server assigned.
  if (xError >= impl.errorBase && xError < impl.errorBase + RRNumberErrors)
    return RandR::Error::kIllegalArgument;
  return RandR::Error::kFailure;
}

// Waits for the server's answer to a request without a reply: its error
// number.
int Check(const RandRConnection::Impl& impl, xcb_void_cookie_t cookie) {
  // Works with requests sent in their checked form; the error of any other kind goes to the event
  // queue instead.
  xcb_generic_error_t* error = xcb_request_check(impl.c(), cookie);
  const int code = error ? error->error_code : 0;
  free(error);
  return ErrorNumber(impl, code);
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

// The first mode with an ID wins. The place is the list's size before the append, and being an
// index rather than a pointer it survives growth of the list.
void ModeTable::Add(Mode mode) {
  if (mPlaces.contains(mode.id)) return;
  mPlaces.insert(mode.id, mModes.size());
  mModes.append(std::move(mode));
}

// The pointer leads into the list, so it holds until modes are added or the table is replaced.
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

// The dot clock divided by the dots of one pass: 148500000 / (2200 x 1125) is 60. Interlacing
// halves the lines, so 74250000 with the same totals gives 60 as well, and double scan doubles
// them. Missing timings give 0 instead of a division by zero.
double RefreshRate(quint64 dotClock, quint32 hTotal, quint32 vTotal, bool interlaced,
                   bool doubleScan) {
  double lines = vTotal;
  if (doubleScan) lines *= 2;
  if (interlaced) lines /= 2;
  if (dotClock == 0 || hTotal == 0 || lines <= 0) return 0;
  return double(dotClock) / (double(hTotal) * lines);
}

// RandR counts its turns anticlockwise and the result counts clockwise, so 90 becomes 270 and 270
// becomes 90. Reflection bits are ignored.
double RotationDegrees(quint16 rotation) {
  if (rotation & RR_Rotate_90) return 270;
  if (rotation & RR_Rotate_180) return 180;
  if (rotation & RR_Rotate_270) return 90;
  return 0;
}

bool SwapsAxes(quint16 rotation) { return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0; }

bool Stale::Any() const {
  return everything || screen || primary || unheard || !crtcs.isEmpty() || !edids.isEmpty();
}

// Adds to the Stale and clears nothing, so any number of notices can be gathered before one
// Refresh. Values are compared with the last read, so a CRTC notice that repeats what is known
// asks for nothing.
void MarkStale(const ScreenState& read, quint32 edidAtom, const Notice& notice, Stale& stale) {
  // What the read does not know of came since.
  const auto known = [&](quint32 crtc) { return !crtc || read.FindCrtc(crtc); };
  switch (notice.kind) {
    case Notice::Kind::Resources:
      stale.everything = true;
      return;
    case Notice::Kind::Screen:
      // The configuration timestamp moves when outputs, CRTCs or modes themselves change, and then
      // the ID lists can no longer be relied on.
      if (notice.configTimestamp != read.configTimestamp) {
        stale.everything = true;
      } else if (notice.width != read.width || notice.height != read.height ||
                 notice.mmWidth != read.mmWidth || notice.mmHeight != read.mmHeight) {
        stale.screen = true;
      }
      return;
    case Notice::Kind::Crtc: {
      const Crtc* crtc = read.FindCrtc(notice.id);
      if (!crtc) {
        stale.everything = true;
        return;
      }
      // A CRTC that is off has no place to compare.
      if (notice.mode != crtc->mode ||
          (notice.mode &&
           (notice.x != crtc->x || notice.y != crtc->y || notice.rotation != crtc->rotation)))
        stale.crtcs.insert(notice.id);
      // The list of modes comes with the screen's resources, so an unknown mode needs those read
      // again, not just the CRTC.
      if (notice.mode && !read.FindMode(notice.mode)) stale.screen = true;
      return;
    }
    case Notice::Kind::Output: {
      const Output* output = read.FindOutput(notice.id);
      if (!output || !known(notice.crtc) || notice.configTimestamp != read.configTimestamp) {
        stale.everything = true;
        return;
      }
      // A new primary output, like a new physical size, is told only by
      // notices of the outputs that repeat all else.
      stale.primary = true;
      // A CRTC lists its outputs, so both the one left and the one joined are out of date. An
      // output moving from CRTC 63 to 64 marks both; 0 stands for no CRTC and is skipped.
      if (notice.crtc != output->crtc || notice.connected != output->connected)
        for (quint32 crtc : {notice.crtc, output->crtc})
          if (crtc) stale.crtcs.insert(crtc);
      // Another monitor may be plugged in now, or none.
      if (notice.connected != output->connected) stale.edids.insert(notice.id);
      // The CRTC was found by the test for known ones above, so the pointer is not null here.
      if (notice.crtc && notice.crtc == output->crtc &&
          notice.mode != read.FindCrtc(notice.crtc)->mode)
        stale.crtcs.insert(notice.crtc);
      return;
    }
    case Notice::Kind::OutputProperty:
      if (!read.FindOutput(notice.id))
        stale.everything = true;
      else if (notice.property == edidAtom)
        stale.edids.insert(notice.id);
      return;
  }
}

}  // namespace RandR

std::unique_ptr<RandRConnection> RandRConnection::Open(const QByteArray& displayName,
                                                       QString* why) {
  std::shared_ptr<X11Connection> connection = X11Connection::Open(displayName, why);
  return connection ? Open(std::move(connection), why) : nullptr;
}

// Gives null, with the reason in why when that is wanted, if the server lacks RandR 1.2. On
// success the connection already listens for notices when it is returned.
std::unique_ptr<RandRConnection> RandRConnection::Open(std::shared_ptr<X11Connection> connection,
                                                       QString* why) {
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    return std::unique_ptr<RandRConnection>();
  };
  xcb_connection_t* c = connection->get();
  const QString shown = QString::fromLocal8Bit(connection->DisplayName());
  // This data belongs to the xcb connection and must not be freed, unlike the replies below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
  if (!extension || !extension->present)
    return fail("X display \"" + shown + "\" has no RandR extension");
  // The version Qt asks for on its connection: asking again changes nothing.
  const auto versionCookie =
      xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION);
  const char edidName[] = RR_PROPERTY_RANDR_EDID;
  // Sent before the version's answer is awaited, so both take one round trip. X strings travel
  // with a length, hence the size without the terminating zero.
  const auto edidCookie = xcb_intern_atom(c, 0, sizeof edidName - 1, edidName);
  xcb_randr_query_version_reply_t* version =
      xcb_randr_query_version_reply(c, versionCookie, nullptr);
  xcb_intern_atom_reply_t* edid = xcb_intern_atom_reply(c, edidCookie, nullptr);
  const int major = version ? int(version->major_version) : 0;
  const int minor = version ? int(version->minor_version) : 0;
  const xcb_atom_t edidAtom = edid ? edid->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(version);
  free(edid);
  // A failed version request leaves 0.0, which is reported as a missing extension.
  if (!major && !minor) return fail("X display \"" + shown + "\" has no RandR extension");
  // CRTCs and outputs came with RandR 1.2; before that there is nothing here to read or set.
  if (major < 1 || (major == 1 && minor < 2))
    return fail(QStringLiteral("X display \"%1\" has RandR %2.%3, older than 1.2")
                    .arg(shown)
                    .arg(major)
                    .arg(minor));

  std::unique_ptr<RandRConnection> opened(new RandRConnection);
  opened->d = std::make_unique<Impl>();
  Impl& impl = *opened->d;
  impl.connection = std::move(connection);
  impl.eventBase = extension->first_event;
  impl.errorBase = extension->first_error;
  // The code tests the minor number alone. For a later major version 99 makes each of those tests
  // pass, where 2.0 would otherwise look older than 1.3.
  impl.minor = major > 1 ? 99 : minor;
  impl.edidAtom = edidAtom;
  impl.mmWidth = impl.connection->Screen().width_in_millimeters;
  impl.mmHeight = impl.connection->Screen().height_in_millimeters;
  // The callbacks hold a reference to the Impl, which sits on the heap and does not move when the
  // RandRConnection is handed on. The destructor ends the listening before the Impl is freed.
  impl.listener = impl.connection->Listen(
      [&impl](const xcb_generic_event_t& event) { return impl.Hear(event); },
      [&impl] {
        if (impl.heard) impl.heard();
      });
  // The notices Qt selects on its connection, and from RandR 1.4 on those
  // of outputs and CRTCs that come or go: a selection replaces the client's
  // earlier one.
  quint16 notices = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                    XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY;
  if (impl.minor >= 4) notices |= XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE;
  // The checked form keeps a possible error out of the event queue, and discarding the answer
  // drops it without a wait.
  const xcb_void_cookie_t select =
      xcb_randr_select_input_checked(c, impl.connection->Root(), notices);
  xcb_discard_reply(c, select.sequence);
  // Nothing here waits for an answer, so without the flush the selection could sit in xcb's buffer
  // and no notices would come.
  xcb_flush(c);
  return opened;
}

// Has to come before the Impl is destroyed, because the listener's callbacks refer to it.
RandRConnection::~RandRConnection() {
  if (d) d->connection->Unlisten(d->listener);
}

bool RandRConnection::IsAlive() const { return !d->Dead(); }

QString RandRConnection::DisplayName() const {
  return QString::fromLocal8Bit(d->connection->DisplayName());
}

int RandRConnection::RandRMinorVersion() const { return d->minor; }

int RandRConnection::ProbeCount() { return gProbeCount.load(); }

QByteArray RandRConnection::NameOf(struct _XDisplay* display) {
  return display ? QByteArray(DisplayString(display)) : QByteArray();
}

namespace {

// The resource lists of either reply kind, copied out.
struct Resources {
  quint64 timestamp = 0;
  quint64 configTimestamp = 0;
  std::vector<xcb_randr_crtc_t> crtcs;
  std::vector<xcb_randr_output_t> outputs;
  std::vector<xcb_randr_mode_info_t> modes;
  // The names of all modes end to end without separators; each mode's name_len tells where its own
  // stops.
  QByteArray names;
};

// The probing and the current reply have the same fields but different types and accessors, so the
// accessors are passed in. Everything is copied, because the caller frees the reply afterwards.
template <typename Reply, typename Crtcs, typename Outputs, typename Modes, typename Names>
Resources CopyResources(const Reply* r, Crtcs crtcs, Outputs outputs, Modes modes, Names names) {
  Resources res;
  res.timestamp = r->timestamp;
  res.configTimestamp = r->config_timestamp;
  res.crtcs.assign(crtcs(r), crtcs(r) + r->num_crtcs);
  res.outputs.assign(outputs(r), outputs(r) + r->num_outputs);
  res.modes.assign(modes(r), modes(r) + r->num_modes);
  res.names = QByteArray(reinterpret_cast<const char*>(names(r)), r->names_len);
  return res;
}

// xcb allocates replies with malloc, so they are released with free rather than delete.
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

// X's 16.16 fixed-point numbers: 98304 is 1.5.
double FixedToDouble(xcb_render_fixed_t f) { return f / 65536.0; }

// The scale of a transform that only scales; 1 x 1 for any other.
void PlainScale(const xcb_render_transform_t& t, double& sx, double& sy) {
  // A matrix with 131072 in its first two diagonal places, 65536 in the last and zeros elsewhere
  // gives 2 by 2. Any shear, shift, perspective or negative scale leaves 1 by 1.
  sx = sy = 1;
  const bool plain = t.matrix12 == 0 && t.matrix13 == 0 && t.matrix21 == 0 && t.matrix23 == 0 &&
                     t.matrix31 == 0 && t.matrix32 == 0 && t.matrix33 == (1 << 16);
  if (plain && t.matrix11 > 0 && t.matrix22 > 0) {
    sx = FixedToDouble(t.matrix11);
    sy = FixedToDouble(t.matrix22);
  }
}

QList<quint32> Ids(const quint32* ids, int count) { return QList<quint32>(ids, ids + count); }

template <typename T>
QList<quint32> Ids(const std::vector<T>& ids) {
  return QList<quint32>(ids.begin(), ids.end());
}

RandR::ModeTable ModesOf(const Resources& res) {
  RandR::ModeTable modes;
  modes.Reserve(qsizetype(res.modes.size()));
  // Names "1920x1080" and "1280x720" arrive as one run of 17 bytes: the first starts at 0, the
  // second at 9. The offset moves on for each mode, even one that Add drops as a duplicate.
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
    modes.Add(std::move(mode));
  }
  return modes;
}

// Requests of one read, all sent before any answer is awaited: one round
// trip for the lot, however many outputs the server has.
class ReadBatch {
 public:
  // For one use: an answer can be fetched once per request. The probe flag concerns AskScreen
  // alone.
  ReadBatch(const RandRConnection::Impl& impl, bool probe) : mImpl(impl), mProbe(probe) {}

  // The screen: its resources, size, limits and primary output.
  void AskScreen() {
    xcb_connection_t* c = mImpl.c();
    const xcb_window_t root = mImpl.connection->Root();
    // The probing request has the server look at its hardware again, while the other returns what
    // it already knows.
    if (mProbe) {
      ++gProbeCount;
      mProbing = xcb_randr_get_screen_resources(c, root);
    } else {
      mCurrent = xcb_randr_get_screen_resources_current(c, root);
    }
    mGeometry = xcb_get_geometry(c, root);
    mRange = xcb_randr_get_screen_size_range(c, root);
    AskPrimary();
  }

  void AskPrimary() {
    // The primary output came with RandR 1.3. TakePrimary repeats this test, so that it does not
    // wait on a request that was not sent.
    if (mImpl.minor >= 3)
      mPrimary = xcb_randr_get_output_primary(mImpl.c(), mImpl.connection->Root());
  }

  void AskCrtc(quint32 crtc, quint64 configTimestamp) {
    xcb_connection_t* c = mImpl.c();
    // On servers before 1.3 an empty cookie holds the transform's place, and TakeCrtcs makes the
    // same test before touching it.
    mCrtcs.push_back({crtc, xcb_randr_get_crtc_info(c, crtc, xcb_timestamp_t(configTimestamp)),
                      mImpl.minor >= 3 ? xcb_randr_get_crtc_transform(c, crtc)
                                       : xcb_randr_get_crtc_transform_cookie_t{}});
  }

  void AskOutput(quint32 output, quint64 configTimestamp) {
    mOutputs.push_back(
        {output, xcb_randr_get_output_info(mImpl.c(), output, xcb_timestamp_t(configTimestamp))});
  }

  // The length counts units of four bytes: 8192 of them are 32768 bytes, or 256 EDID blocks of
  // 128.
  void AskEdid(quint32 output) {
    // 32 KB: the most an EDID with all its extension blocks can take.
    mEdids.push_back(
        {output, xcb_randr_get_output_property(mImpl.c(), output, xcb_atom_t(mImpl.edidAtom),
                                               XCB_GET_PROPERTY_TYPE_ANY, 0, 8192, 0, 0)});
  }

  // The screen's answers into `state`; the server's resources into `res`.
  // False when the resources could not be read.
  bool TakeScreen(RandR::ScreenState& state, Resources& res) {
    // A value whose request failed keeps what the state had before; the result speaks for the
    // resources alone.
    xcb_connection_t* c = mImpl.c();
    bool read = false;
    if (mProbe) {
      if (auto r = Answer(c, mProbing, xcb_randr_get_screen_resources_reply)) {
        res = CopyResources(
            r.get(), xcb_randr_get_screen_resources_crtcs, xcb_randr_get_screen_resources_outputs,
            xcb_randr_get_screen_resources_modes, xcb_randr_get_screen_resources_names);
        read = true;
      }
    } else if (auto r = Answer(c, mCurrent, xcb_randr_get_screen_resources_current_reply)) {
      res = CopyResources(r.get(), xcb_randr_get_screen_resources_current_crtcs,
                          xcb_randr_get_screen_resources_current_outputs,
                          xcb_randr_get_screen_resources_current_modes,
                          xcb_randr_get_screen_resources_current_names);
      read = true;
    }
    if (auto g = Answer(c, mGeometry, xcb_get_geometry_reply)) {
      state.width = g->width;
      state.height = g->height;
    }
    if (auto r = Answer(c, mRange, xcb_randr_get_screen_size_range_reply)) {
      state.minWidth = r->min_width;
      state.minHeight = r->min_height;
      state.maxWidth = r->max_width;
      state.maxHeight = r->max_height;
    }
    TakePrimary(state);
    state.depth = mImpl.connection->Screen().root_depth;
    // These come from the last screen notice, or from the connection's setup before the first one,
    // not from an answer in this batch.
    state.mmWidth = mImpl.mmWidth;
    state.mmHeight = mImpl.mmHeight;
    // The modes and the configuration timestamp they belong to are replaced together. The state's
    // other timestamp is left to the callers, which get it in res.
    if (read) {
      state.configTimestamp = res.configTimestamp;
      state.modes = ModesOf(res);
    }
    return read;
  }

  void TakePrimary(RandR::ScreenState& state) {
    if (mImpl.minor >= 3)
      if (auto r = Answer(mImpl.c(), mPrimary, xcb_randr_get_output_primary_reply))
        state.primary = r->output;
  }

  // Each CRTC asked, read into its place in `state` or added; false when
  // one has gone.
  bool TakeCrtcs(RandR::ScreenState& state) {
    xcb_connection_t* c = mImpl.c();
    bool all = true;
    for (const CrtcAsked& asked : mCrtcs) {
      auto info = Answer(c, asked.info, xcb_randr_get_crtc_info_reply);
      // Taken before the info is looked at, so that a vanished CRTC does not leave its transform's
      // answer unread in xcb.
      auto transform = mImpl.minor >= 3
                           ? Answer(c, asked.transform, xcb_randr_get_crtc_transform_reply)
                           : Take<xcb_randr_get_crtc_transform_reply_t>(nullptr);
      if (!info) {
        all = false;
        continue;
      }
      RandR::Crtc crtc;
      crtc.id = asked.id;
      crtc.x = info->x;
      crtc.y = info->y;
      crtc.width = info->width;
      crtc.height = info->height;
      crtc.mode = info->mode;
      crtc.rotation = info->rotation;
      crtc.outputs = Ids(xcb_randr_get_crtc_info_outputs(info.get()), info->num_outputs);
      crtc.possibleOutputs =
          Ids(xcb_randr_get_crtc_info_possible(info.get()), info->num_possible_outputs);
      // A CRTC that is off, or one whose transform is unknown, keeps the default scale.
      if (crtc.mode && transform)
        PlainScale(transform->current_transform, crtc.scaleX, crtc.scaleY);
      Place(state.crtcs, std::move(crtc));
    }
    return all;
  }

  // Each output asked, with its EDID where that was asked too (else the one
  // `state` holds, while it stays connected); false when one has gone.
  bool TakeOutputs(RandR::ScreenState& state) {
    // EDID answers are collected first and put on the outputs at the end, after Place has replaced
    // the whole items.
    xcb_connection_t* c = mImpl.c();
    QHash<quint32, QByteArray> edids;
    QSet<quint32> edidRead;
    for (const EdidAsked& asked : mEdids) {
      // Noted even when the answer is useless: an EDID that was asked for and not found is cleared
      // below, while one not asked for is carried over.
      edidRead.insert(asked.id);
      auto edid = Answer(c, asked.cookie, xcb_randr_get_output_property_reply);
      if (edid && edid->type == XCB_ATOM_INTEGER && edid->format == 8)
        edids.insert(asked.id, QByteArray(reinterpret_cast<const char*>(
                                              xcb_randr_get_output_property_data(edid.get())),
                                          xcb_randr_get_output_property_data_length(edid.get())));
    }
    bool all = true;
    for (const OutputAsked& asked : mOutputs) {
      auto info = Answer(c, asked.cookie, xcb_randr_get_output_info_reply);
      if (!info) {
        all = false;
        continue;
      }
      RandR::Output output;
      output.id = asked.id;
      output.name = QString::fromLocal8Bit(
          reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
          xcb_randr_get_output_info_name_length(info.get()));
      output.crtc = info->crtc;
      output.connected = Connected(info->connection, info->crtc);
      output.crtcs = Ids(xcb_randr_get_output_info_crtcs(info.get()), info->num_crtcs);
      output.mmWidth = int(info->mm_width);
      output.mmHeight = int(info->mm_height);
      output.modes = Ids(xcb_randr_get_output_info_modes(info.get()), info->num_modes);
      output.preferredCount = info->num_preferred;
      // Place overwrites the whole output, so an EDID that is not being read again has to be
      // copied across.
      if (const RandR::Output* was = state.FindOutput(asked.id)) output.edid = was->edid;
      Place(state.outputs, std::move(output));
    }
    // An output keeps an EDID only while it is connected.
    for (RandR::Output& output : state.outputs) {
      // An ID missing from the hash gives an empty array, which removes an EDID that is gone.
      if (edidRead.contains(output.id)) output.edid = edids.value(output.id);
      if (!output.connected) output.edid.clear();
    }
    return all;
  }

 private:
  struct CrtcAsked {
    quint32 id;
    xcb_randr_get_crtc_info_cookie_t info;
    xcb_randr_get_crtc_transform_cookie_t transform;
  };
  struct OutputAsked {
    quint32 id;
    xcb_randr_get_output_info_cookie_t cookie;
  };
  struct EdidAsked {
    quint32 id;
    xcb_randr_get_output_property_cookie_t cookie;
  };

  // Replaces an item where it stands and so keeps the order; a refresh that finds the same values
  // can then compare equal to the old state.
  template <typename T>
  static void Place(QList<T>& list, T item) {
    for (T& at : list)
      if (at.id == item.id) {
        at = std::move(item);
        return;
      }
    list.append(std::move(item));
  }

  const RandRConnection::Impl& mImpl;
  const bool mProbe;
  xcb_randr_get_screen_resources_cookie_t mProbing{};
  xcb_randr_get_screen_resources_current_cookie_t mCurrent{};
  xcb_get_geometry_cookie_t mGeometry{};
  xcb_randr_get_screen_size_range_cookie_t mRange{};
  xcb_randr_get_output_primary_cookie_t mPrimary{};
  std::vector<CrtcAsked> mCrtcs;
  std::vector<OutputAsked> mOutputs;
  std::vector<EdidAsked> mEdids;
};

}  // namespace

void RandRConnection::RequireAlive() const {
  if (d->Dead())
    throw PlatformException("the X server connection is closed", RandR::Error::kInvalidConnection);
}

// For use after answers are taken: a lost connection makes them null, which otherwise looks just
// like outputs and CRTCs that vanished.
void RandRConnection::ThrowIfLost() const {
  if (d->Dead())
    throw PlatformException("the X server went away", RandR::Error::kInvalidConnection);
}

// Takes two round trips: the first brings the IDs of CRTCs and outputs, the second the details of
// all of them. The result is built from scratch, with nothing taken over from an earlier state.
RandR::ScreenState RandRConnection::ReadState() {
  RequireAlive();
  // Probing asks every driver to re-detect its monitors, which can take
  // long; the server keeps what it found, so once per process is enough.
  static std::atomic<bool> probed{false};
  // The exchange hands back the old value, so the first call in the process probes and later ones
  // do not, even when calls come from several threads.
  ReadBatch screen(*d, !probed.exchange(true));
  screen.AskScreen();
  RandR::ScreenState state;
  Resources res;
  const bool read = screen.TakeScreen(state, res);
  ThrowIfLost();
  if (!read)
    throw PlatformException("RandR screen resources are unavailable", RandR::Error::kFailure);
  state.timestamp = res.timestamp;

  // An output or CRTC that vanished while we read answers with an error,
  // which xcb hands back here: it is left out.
  ReadBatch rest(*d, false);
  for (xcb_randr_crtc_t crtc : res.crtcs) rest.AskCrtc(crtc, res.configTimestamp);
  for (xcb_randr_output_t output : res.outputs) {
    rest.AskOutput(output, res.configTimestamp);
    rest.AskEdid(output);
  }
  rest.TakeCrtcs(state);
  rest.TakeOutputs(state);
  ThrowIfLost();
  return state;
}

// Returns whether the state changed. The work is done on a copy, so an exception leaves the
// caller's state as it was. Wherever the partial answers contradict each other, it gives up on
// them and reads everything.
bool RandRConnection::Refresh(RandR::ScreenState& state, const RandR::Stale& stale) {
  const auto everything = [&] {
    RandR::ScreenState read = ReadState();
    const bool changed = !(read == state);
    state = std::move(read);
    return changed;
  };
  if (stale.everything) return everything();
  if (!stale.Any()) return false;
  RequireAlive();
  RandR::ScreenState next = state;
  // When notices may have been missed, the screen's resources are needed for their timestamps,
  // which show below whether anything was set meanwhile.
  const bool screen = stale.screen || stale.unheard;
  ReadBatch batch(*d, false);
  if (screen)
    batch.AskScreen();
  else if (stale.primary)
    batch.AskPrimary();
  for (quint32 crtc : stale.crtcs) batch.AskCrtc(crtc, state.configTimestamp);
  // The server sends no notice when a mode is taken off an output and moves
  // none of its timestamps: each read asks every output's modes, in the
  // same round trip.
  for (const RandR::Output& output : state.outputs)
    batch.AskOutput(output.id, state.configTimestamp);
  for (quint32 output : stale.edids) batch.AskEdid(output);
  Resources res;
  // The short circuit matters: an answer may be taken only if the screen was asked for above.
  const bool screenRead = screen && batch.TakeScreen(next, res);
  if (!screen && stale.primary) batch.TakePrimary(next);
  const bool crtcsRead = batch.TakeCrtcs(next);
  const bool outputsRead = batch.TakeOutputs(next);
  // Comes before the checks below, because on a lost connection they would see vanished objects
  // and start a full read.
  ThrowIfLost();
  if (screen && !screenRead)
    throw PlatformException("RandR screen resources are unavailable", RandR::Error::kFailure);
  // What came or went, or a change of the configuration (a mode added to
  // an output, a monitor plugged in), is read whole.
  const auto sameIds = [](const auto& list, const auto& ids) {
    // Order counts as well: a server listing 64, 63 against a state of 63, 64 leads to a full
    // read.
    if (list.size() != qsizetype(ids.size())) return false;
    for (qsizetype i = 0; i < list.size(); ++i)
      if (list[i].id != ids[size_t(i)]) return false;
    return true;
  };
  // A new primary output also puts its CRTC first in the server's list.
  if (!screen && stale.primary && next.primary != state.primary) return everything();
  if (!crtcsRead || !outputsRead ||
      (screenRead && (res.configTimestamp != state.configTimestamp ||
                      !sameIds(state.crtcs, res.crtcs) || !sameIds(state.outputs, res.outputs))))
    return everything();
  // An output may name a mode that was created after the mode table was read; a state in which an
  // output's mode cannot be found is not handed on.
  for (const RandR::Output& output : next.outputs)
    for (quint32 mode : output.modes)
      if (!next.FindMode(mode)) return everything();
  // No notice said which CRTC was set, so a moved timestamp has them all read again. This costs
  // one more round trip, and the new timestamp is stored so that the next call does not repeat it.
  if (stale.unheard && res.timestamp != state.timestamp) {
    ReadBatch crtcs(*d, false);
    for (const RandR::Crtc& crtc : next.crtcs) crtcs.AskCrtc(crtc.id, next.configTimestamp);
    const bool all = crtcs.TakeCrtcs(next);
    ThrowIfLost();
    if (!all) return everything();
    next.timestamp = res.timestamp;
  }
  // An unchanged read keeps the lists the model shares.
  if (next == state) return false;
  state = std::move(next);
  return true;
}

quint32 RandRConnection::EdidAtom() const { return d->edidAtom; }

void RandRConnection::OnNotices(std::function<void()> heard) { d->heard = std::move(heard); }

// Leaves an empty list behind, so each notice is handed out once.
QList<RandR::Notice> RandRConnection::TakeNotices() { return std::exchange(d->notices, {}); }

QList<RandR::Notice> RandRConnection::DrainNotices() {
  if (!d->connection->IsApplications()) d->connection->Sync();
  return TakeNotices();
}

// Returns after the server has answered, so on success the grab is in force. Until Ungrab the
// server handles no other client's requests, so each successful Grab needs its Ungrab on the error
// paths too.
int RandRConnection::Grab() {
  if (d->Dead()) return RandR::Error::kInvalidConnection;
  return Check(*d, xcb_grab_server_checked(d->c()));
}

int RandRConnection::Ungrab() {
  if (d->Dead()) return RandR::Error::kInvalidConnection;
  return Check(*d, xcb_ungrab_server_checked(d->c()));
}

// The protocol carries the pixel sizes in 16 bits, so the caller has to keep them within the
// limits the state reports.
int RandRConnection::SetScreenSize(int width, int height, int mmWidth, int mmHeight) {
  if (d->Dead()) return RandR::Error::kInvalidConnection;
  return Check(
      *d, xcb_randr_set_screen_size_checked(d->c(), d->connection->Root(), quint16(width),
                                            quint16(height), quint32(mmWidth), quint32(mmHeight)));
}

// The configuration timestamp is that of the state the setting was worked out from. If the
// configuration has changed since, the server refuses and the result is kCannotComplete: the state
// needs reading again. Mode 0 without outputs turns the CRTC off.
int RandRConnection::SetCrtc(const RandR::CrtcSetting& setting, quint64 configTimestamp) {
  if (d->Dead()) return RandR::Error::kInvalidConnection;
  const std::vector<xcb_randr_output_t> outputs(setting.outputs.begin(), setting.outputs.end());
  xcb_generic_error_t* error = nullptr;
  xcb_randr_set_crtc_config_reply_t* reply = xcb_randr_set_crtc_config_reply(
      d->c(),
      xcb_randr_set_crtc_config(d->c(), setting.crtc, XCB_CURRENT_TIME,
                                xcb_timestamp_t(configTimestamp), qint16(setting.x),
                                qint16(setting.y), setting.mode, setting.rotation,
                                quint32(outputs.size()), outputs.data()),
      &error);
  const int code = error ? error->error_code : 0;
  free(error);
  // With neither a reply nor an X error the request must not pass for a success.
  const quint8 status = reply ? reply->status : quint8(XCB_RANDR_SET_CONFIG_FAILED);
  free(reply);
  // An X error says more than the status, which is just the failure default when no reply came.
  if (const int number = ErrorNumber(*d, code)) return number;
  switch (status) {
    case XCB_RANDR_SET_CONFIG_SUCCESS:
      return RandR::Error::kNone;
    case XCB_RANDR_SET_CONFIG_INVALID_CONFIG_TIME:
    case XCB_RANDR_SET_CONFIG_INVALID_TIME:
      return RandR::Error::kCannotComplete;
    default:
      return RandR::Error::kFailure;
  }
}

namespace {

// Spreads 0 to 65535 evenly over the entries: of 256, entry 0 is 0, entry 128 is 32896 and entry
// 255 is 65535. The size must be at least 2, or the division is by zero.
quint16 LinearLevel(int entry, int size) {
  return static_cast<quint16>(std::lround(65535.0 * entry / (size - 1)));
}

}  // namespace

// Compares exactly, with the same rounding SetGamma uses for its own linear ramp, so that one is
// recognised when read back. A ramp that is off by one in a single entry is not linear.
bool RandR::GammaRamp::IsLinear() const {
  const int size = int(red.size());
  if (size < 2 || green.size() != red.size() || blue.size() != red.size()) return false;
  for (int i = 0; i < size; ++i) {
    const quint16 level = LinearLevel(i, size);
    if (red[i] != level || green[i] != level || blue[i] != level) return false;
  }
  return true;
}

// The result has one place per CRTC asked, in the same order; a place stays empty when its CRTC is
// gone or has no usable ramp. All requests go out before the first answer is awaited.
std::vector<std::optional<RandR::GammaRamp>> RandRConnection::ReadGammas(
    const std::vector<quint32>& crtcs) {
  std::vector<std::optional<RandR::GammaRamp>> ramps(crtcs.size());
  if (d->Dead()) return ramps;
  std::vector<xcb_randr_get_crtc_gamma_cookie_t> cookies;
  cookies.reserve(crtcs.size());
  for (const quint32 crtc : crtcs) cookies.push_back(xcb_randr_get_crtc_gamma(d->c(), crtc));
  for (size_t i = 0; i < cookies.size(); ++i) {
    const auto gamma = Take(xcb_randr_get_crtc_gamma_reply(d->c(), cookies[i], nullptr));
    if (!gamma || gamma->size < 2) continue;
    const quint16* red = xcb_randr_get_crtc_gamma_red(gamma.get());
    const quint16* green = xcb_randr_get_crtc_gamma_green(gamma.get());
    const quint16* blue = xcb_randr_get_crtc_gamma_blue(gamma.get());
    // The levels are copied, because the reply they lie in is freed at the end of this pass.
    RandR::GammaRamp& ramp = ramps[i].emplace();
    ramp.red.assign(red, red + gamma->size);
    ramp.green.assign(green, green + gamma->size);
    ramp.blue.assign(blue, blue + gamma->size);
  }
  return ramps;
}

// The server takes a ramp of exactly the CRTC's own size, so that is asked first. A ramp of
// another size is not stretched but replaced by a linear one: 256 entries for a CRTC of 1024 give
// a linear ramp of 1024.
int RandRConnection::SetGamma(quint32 crtc, const RandR::GammaRamp& ramp) {
  if (d->Dead()) return RandR::Error::kInvalidConnection;
  xcb_generic_error_t* error = nullptr;
  xcb_randr_get_crtc_gamma_size_reply_t* sizeReply = xcb_randr_get_crtc_gamma_size_reply(
      d->c(), xcb_randr_get_crtc_gamma_size(d->c(), crtc), &error);
  const int code = error ? error->error_code : 0;
  free(error);
  const int size = sizeReply ? sizeReply->size : 0;
  free(sizeReply);
  if (const int number = ErrorNumber(*d, code)) return number;
  // A CRTC without an adjustable ramp has nothing to set, and that counts as success.
  if (size < 2) return RandR::Error::kNone;
  const bool fits = qsizetype(ramp.red.size()) == size && ramp.green.size() == ramp.red.size() &&
                    ramp.blue.size() == ramp.red.size();
  RandR::GammaRamp levels;
  if (fits) {
    levels = ramp;
  } else {
    levels.red.resize(size);
    for (int i = 0; i < size; ++i) levels.red[i] = LinearLevel(i, size);
    levels.green = levels.blue = levels.red;
  }
  return Check(*d, xcb_randr_set_crtc_gamma_checked(d->c(), crtc, quint16(size), levels.red.data(),
                                                    levels.green.data(), levels.blue.data()));
}
