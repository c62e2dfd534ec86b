#pragma once
// RandR 1.2 or later on the program's X connection: reads the whole RandR
// state in one go, sets CRTCs and the screen size, and hands RandR notices
// on. X errors come back per call as codes; when the server goes away the
// connection goes dead instead of ending the process. X types stay inside
// the .cpp.

#include <QByteArray>
#include <QHash>
#include <QList>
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
  ModeTable modes;
  QList<Crtc> crtcs;
  QList<Output> outputs;

  const Mode* FindMode(quint32 id) const;
  const Crtc* FindCrtc(quint32 id) const;
  const Output* FindOutput(quint32 id) const;
};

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

  // Called on the main thread as RandR notices come in, and once when the
  // server goes away.
  void OnNotices(std::function<void()> heard);
  // True when a RandR notice came since the last look.
  bool TakeNotices();
  // The same, after handling every event that has arrived on a connection
  // of its own.
  bool DrainNotices();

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
  std::unique_ptr<Impl> d;
};
