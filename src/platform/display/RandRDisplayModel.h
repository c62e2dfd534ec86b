#pragma once
// What the display services report, computed from one read of the RandR
// state: each connected output is a display (active when it drives a CRTC),
// with its modes and their flags, bounds, rotation, mirroring, physical
// size and the information decoded from its EDID. No X calls here, so
// every rule can be checked on hand-made states.

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "platform/display/DisplayServices.h"
#include "platform/display/Edid.h"
#include "platform/display/RandRConnection.h"

// A mode of one output in the values RandR gives, made when the display's
// modes are asked for: the display list copies the values, so the model keeps
// none of these. Keeps the RandR mode XID to apply it by.
class RandRMode : public DisplayModeHandle {
 public:
  struct Values {
    qint64 width = 0;  // points
    qint64 height = 0;
    qint32 pixelWidth = 0;
    qint32 pixelHeight = 0;
    double refreshRate = 0;
    quint32 ioFlags = 0;
    quint8 depth = 0;  // the screen's, which gives the pixel encoding
    bool operator==(const Values&) const = default;
  };
  RandRMode(const Values& values, quint32 xid, quint32 output)
      : mValues(values), mXid(xid), mOutput(output) {}
  const Values& Read() const { return mValues; }
  quint32 Xid() const { return mXid; }
  quint32 Output() const { return mOutput; }

  qint64 Width() const override { return mValues.width; }
  qint64 Height() const override { return mValues.height; }
  qint64 PixelWidth() const override { return mValues.pixelWidth; }
  qint64 PixelHeight() const override { return mValues.pixelHeight; }
  double RefreshRate() const override { return mValues.refreshRate; }
  quint32 IOFlags() const override { return mValues.ioFlags; }
  qint32 IODisplayModeID() const override { return qint32(mXid); }
  bool IsUsableForDesktopGUI() const override { return true; }
  // Empty for a depth without one.
  QString PixelEncoding() const override;

 private:
  Values mValues;
  quint32 mXid;
  quint32 mOutput;
};
using RandRModeRef = std::shared_ptr<const RandRMode>;

struct RandRDisplay {
  DisplayID id = 0;  // the output's XID
  QString connector;
  qint64 unit = 0;  // the output's place in the server's list
  bool active = false;
  bool main = false;
  bool builtin = false;
  bool mirrored = false;  // shares its CRTC with another output
  bool canSetPalette = false;
  DisplayBounds bounds;
  double rotation = 0;
  double widthMm = 0;
  double heightMm = 0;
  qint64 vendor = 0;
  qint64 model = 0;
  qint64 serial = 0;
  quint32 crtc = 0;
  // The output's modes, made from what the read gave: the server's mode
  // table and the output's mode IDs, with what their flags and sizes follow
  // from. A display has hundreds: their values are kept by whoever asks.
  QList<RandRModeRef> Modes() const;
  // The mode the CRTC runs; null when the display is off.
  RandRModeRef Current() const;
  QList<quint32> modeIds;  // in the server's order
  quint32 currentId = 0;   // 0 when off
  int preferredCount = 0;  // the first listed modes that are preferred
  double scaleX = 1;       // of the CRTC's scaling transform
  double scaleY = 1;
  int depth = 0;  // the screen's
  RandR::ModeTable table;
  std::shared_ptr<const Edid::Info> edid;  // null without a usable one
  // Null with the reason when the EDID cannot be used.
  DictionaryRef information;
  QString informationError;
  QString productName;
  QString stableIdentity;
};

struct RandRDisplayModel {
  // In the order of the online list: the main display first, then the
  // others in the server's output order.
  QList<RandRDisplay> displays;
  int screenWidth = 0;
  int screenHeight = 0;

  static RandRDisplayModel Build(const RandR::ScreenState& state);
  const RandRDisplay* Find(DisplayID id) const;
  std::optional<DisplayID> Main() const;
};

// Takes over from `earlier` the mode table and each output's mode list that
// `read` holds the same of: the models made from the two reads (the one told
// to listeners last, the newest) then share them.
void ShareWithEarlier(RandR::ScreenState& read, const RandR::ScreenState& earlier);

// The I/O flags of a listed mode. X11 has no safe flag of its own: a mode
// the monitor advertises, or any mode of an output without a usable EDID,
// is safe; one a user added is valid only.
quint32 RandRModeFlags(bool preferred, bool interlaced, bool usableEdid, bool advertised);

// The notices that turn one model into the next: one per display that
// changed, with DisplayChangeFlags bits.
QList<std::pair<DisplayID, qint64>> RandRChanges(const RandRDisplayModel& before,
                                                 const RandRDisplayModel& after);
