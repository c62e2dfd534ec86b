#pragma once
// RandR 1.2 or later on the program's X connection: reads the whole RandR
// state in one go, or again only what notices say changed, sets CRTCs and
// the screen size, and hands RandR notices on. X errors come back per call
// as codes; when the server goes away the connection goes dead instead of
// ending the process. X types stay inside the .cpp.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace RandR {

struct Mode {
  quint32 id = 0;
  QString name;
  int width = 0;  // pixels
  int height = 0;
  double refreshHz = 0;
  bool interlaced = false;
  bool doubleScan = false;
  bool operator==(const Mode&) const = default;
};

// The server's modes in its order, found by id through a table: every mode
// of every output is looked up when the displays are read.
class ModeTable {
 public:
  ModeTable() = default;
  ModeTable(std::initializer_list<Mode> modes);
  void Reserve(qsizetype count);
  // A second mode of an id already listed is left out.
  void Add(Mode mode);
  const Mode* Find(quint32 id) const;
  qsizetype size() const { return mModes.size(); }
  QList<Mode>::const_iterator begin() const { return mModes.begin(); }
  QList<Mode>::const_iterator end() const { return mModes.end(); }
  bool operator==(const ModeTable& other) const { return mModes == other.mModes; }

 private:
  QList<Mode> mModes;
  QHash<quint32, qsizetype> mPlaces;  // by id, into mModes
};

struct Crtc {
  quint32 id = 0;
  int x = 0;
  int y = 0;
  int width = 0;  // on the screen: rotated and transformed
  int height = 0;
  quint32 mode = 0;      // 0: disabled
  quint16 rotation = 1;  // RandR rotation and reflection bits
  QList<quint32> outputs;
  QList<quint32> possibleOutputs;
  // Scale of a plain scaling transform; 1 when there is none or the
  // transform is not a plain scale.
  double scaleX = 1;
  double scaleY = 1;
  bool operator==(const Crtc&) const = default;
};

struct Output {
  quint32 id = 0;
  QString name;
  bool connected = false;
  quint32 crtc = 0;
  QList<quint32> crtcs;
  int mmWidth = 0;
  int mmHeight = 0;
  QList<quint32> modes;
  int preferredCount = 0;  // the first modes that are preferred
  QByteArray edid;         // empty when the output has none
  bool operator==(const Output&) const = default;
};

struct ScreenState {
  int width = 0;
  int height = 0;
  int mmWidth = 0;
  int mmHeight = 0;
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
  int depth = 24;
  quint32 primary = 0;
  quint64 configTimestamp = 0;  // the server's, passed back when setting CRTCs
  // The server's time of its last CRTC or screen change when every CRTC
  // was last read.
  quint64 timestamp = 0;
  ModeTable modes;
  QList<Crtc> crtcs;
  QList<Output> outputs;

  const Mode* FindMode(quint32 id) const;
  const Crtc* FindCrtc(quint32 id) const;
  const Output* FindOutput(quint32 id) const;
  bool operator==(const ScreenState&) const = default;
};

// What one RandR notice told, in the server's words. The server sends a
// client the whole state again (a screen notice and one for every CRTC and
// output) each time it selects RandR input after a change, which Qt does
// for every screen it reads: most notices repeat what was read.
struct Notice {
  enum class Kind { Screen, Crtc, Output, OutputProperty, Resources };
  Kind kind = Kind::Screen;
  quint32 id = 0;  // the CRTC or output
  quint64 configTimestamp = 0;
  // Screen: its size; Crtc: its place, 0 while off.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int mmWidth = 0;  // Screen
  int mmHeight = 0;
  quint32 mode = 0;  // Crtc, Output: the mode its CRTC runs
  quint16 rotation = 1;
  quint32 crtc = 0;        // Output
  bool connected = false;  // Output, as Output::connected counts it
  quint32 property = 0;    // OutputProperty: the property's atom
};

// What must be read again to bring an earlier read up to the server's.
// Every output is read again with anything else: the server tells nothing
// when a mode is taken off an output, and a new physical size only by a
// notice that repeats all else.
struct Stale {
  bool everything = false;
  // The screen's size, limits, primary output and modes.
  bool screen = false;
  // The primary output alone.
  bool primary = false;
  // The screen, and every CRTC, or everything, where the server's
  // timestamps moved on since they were read: whatever no notice was heard
  // of yet.
  bool unheard = false;
  QSet<quint32> crtcs;
  QSet<quint32> edids;
  bool Any() const;
};

// Adds to `stale` what the notice says changed since `read` was taken.
// `edidAtom` names the EDID property.
void MarkStale(const ScreenState& read, quint32 edidAtom, const Notice& notice, Stale& stale);

// Vertical rate of a mode line; 0 when a total is 0. An interlaced frame
// shows two fields, a double-scanned line is drawn twice.
double RefreshRate(quint64 dotClock, quint32 hTotal, quint32 vTotal, bool interlaced,
                   bool doubleScan);

// Rotation bits to degrees clockwise (RandR counts counter-clockwise).
double RotationDegrees(quint16 rotation);
bool SwapsAxes(quint16 rotation);

// The CoreGraphics-style error numbers that transactions report.
namespace Error {
constexpr int kNone = 0;
constexpr int kFailure = 1000;
constexpr int kIllegalArgument = 1001;
constexpr int kInvalidConnection = 1002;
constexpr int kCannotComplete = 1004;
constexpr int kRangeCheck = 1007;
constexpr int kInvalidOperation = 1010;
constexpr int kNoneAvailable = 1011;
}  // namespace Error

// The colour lookup table of a CRTC, one level per entry and channel.
struct GammaRamp {
  std::vector<quint16> red, green, blue;
  // Whether it is the plain linear ramp that an empty one stands for.
  bool IsLinear() const;
};

// One CRTC setting to apply.
struct CrtcSetting {
  quint32 crtc = 0;
  int x = 0;
  int y = 0;
  quint32 mode = 0;
  quint16 rotation = 1;
  QList<quint32> outputs;
};

}  // namespace RandR

class X11Connection;

class RandRConnection {
 public:
  // Null with the reason when the display cannot be opened or lacks
  // RandR 1.2. An empty name opens the default display, on a connection of
  // its own.
  static std::unique_ptr<RandRConnection> Open(const QByteArray& displayName, QString* why);
  static std::unique_ptr<RandRConnection> Open(std::shared_ptr<X11Connection> connection,
                                               QString* why);
  ~RandRConnection();
  RandRConnection(const RandRConnection&) = delete;
  RandRConnection& operator=(const RandRConnection&) = delete;

  // False once the server has gone away; every later call fails.
  bool IsAlive() const;
  QString DisplayName() const;
  int RandRMinorVersion() const;

  // The whole state. The first read of the process asks the server to
  // probe its outputs; later reads take its current resources. Raises
  // PlatformException when the state cannot be read at all; an output or
  // CRTC that vanishes during the read is left out.
  RandR::ScreenState ReadState();
  // Reads again what `stale` names, and every output, into `state`, an
  // earlier read, in one round trip (two when the timestamps say more
  // changed); reads everything where an output or CRTC came or went. True
  // when the state changed. Raises as ReadState.
  bool Refresh(RandR::ScreenState& state, const RandR::Stale& stale);
  // The atom of the EDID property.
  quint32 EdidAtom() const;

  // Called on the main thread as RandR notices come in, and once when the
  // server goes away.
  void OnNotices(std::function<void()> heard);
  // The RandR notices that came since the last look, oldest first; a long
  // run of them unlooked at is kept as one that names everything.
  QList<RandR::Notice> TakeNotices();
  // The same, once the server has handled every request so far and the
  // events it sent before are read, on a connection of its own (Qt hands
  // over those of its connection by itself).
  QList<RandR::Notice> DrainNotices();

  // Changing the configuration; each returns an error number (RandR::Error).
  int Grab();
  int Ungrab();
  int SetScreenSize(int width, int height, int mmWidth, int mmHeight);
  int SetCrtc(const RandR::CrtcSetting& setting, quint64 configTimestamp);
  // The CRTCs' gamma ramps, in their order, all asked before the first
  // answer is read; nothing for a CRTC without one or that cannot be read.
  std::vector<std::optional<RandR::GammaRamp>> ReadGammas(const std::vector<quint32>& crtcs);
  // Gives the CRTC the ramp, or the linear one where the ramp is empty or
  // does not fit the CRTC's size; nothing for a CRTC without a ramp.
  int SetGamma(quint32 crtc, const RandR::GammaRamp& ramp);

  // The name an open Xlib display was opened with (Qt's, for one).
  static QByteArray NameOf(struct _XDisplay* display);

  // How often this process asked a server to probe its outputs.
  static int ProbeCount();

  struct Impl;  // X state, opaque outside the .cpp

 private:
  RandRConnection() = default;
  void RequireAlive() const;
  void ThrowIfLost() const;
  std::unique_ptr<Impl> d;
};
