#include "platform/display/RandRDisplayModel.h"

#include <QCryptographicHash>
#include <QHash>
#include <cmath>
#include <functional>

#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "platform/display/Edid.h"

namespace {

QString PixelEncoding(int depth) {
  switch (depth) {
    case 24:
    case 32:
      return QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
    case 30:
      return QStringLiteral("--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB");
    case 15:
    case 16:
      return QStringLiteral("-RRRRRGGGGGBBBBB");
    case 8:
      return QStringLiteral("PPPPPPPP");
    default:
      return {};
  }
}

bool IsBuiltinConnector(const QString& name) {
  for (const char* prefix : {"eDP", "LVDS", "DSI"})
    if (name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
  return false;
}

// What one output contributes before the identities of all are known.
struct Pending {
  RandRDisplay display;
  std::optional<Edid::Info> edid;
  QString key;
};

class EarlierModes {
 public:
  explicit EarlierModes(const RandRDisplay* display) : mDisplay(display) {}
  // The earlier list itself when `modes` are its modes in its order: the
  // models of two reads then hold one list between them, not one each.
  void ShareList(QList<RandRModeRef>& modes) const {
    if (mDisplay && modes == mDisplay->modes) modes = mDisplay->modes;
  }
  // The earlier mode at place `m` or of that XID, if its values are these.
  RandRModeRef Same(int m, quint32 xid, const RandRMode::Values& values) {
    if (!mDisplay) return nullptr;
    const QList<RandRModeRef>& modes = mDisplay->modes;
    const RandRModeRef* found = nullptr;
    if (m >= 0 && m < modes.size() && modes[m]->Xid() == xid) {
      found = &modes[m];
    } else if (mDisplay->current && mDisplay->current->Xid() == xid) {
      found = &mDisplay->current;
    } else {
      if (mByXid.isEmpty())
        for (qsizetype k = 0; k < modes.size(); ++k) mByXid.insert(modes[k]->Xid(), k);
      const auto k = mByXid.constFind(xid);
      if (k != mByXid.cend()) found = &modes[*k];
    }
    return found && (*found)->Read() == values ? *found : nullptr;
  }

 private:
  const RandRDisplay* mDisplay;
  QHash<quint32, qsizetype> mByXid;
};

RandRModeRef MakeMode(const RandR::Mode& mode, quint32 output, double scaleX, double scaleY,
                      int depth, bool preferred, const std::optional<Edid::Info>& edid,
                      EarlierModes& earlier, int place) {
  RandRMode::Values values;
  values.pixelWidth = mode.width;
  values.pixelHeight = mode.height;
  // A scaling transform stays on the CRTC across mode changes, so the
  // desktop of every mode of the output is scaled alike.
  values.width = std::lround(mode.width * scaleX);
  values.height = std::lround(mode.height * scaleY);
  values.refreshRate = mode.refreshHz;
  values.ioFlags = RandRModeFlags(
      preferred, mode.interlaced, edid.has_value(),
      edid && Edid::Advertises(*edid, mode.width, mode.height, mode.refreshHz, mode.interlaced));
  values.depth = quint8(depth > 0 && depth <= 32 ? depth : 0);
  if (RandRModeRef same = earlier.Same(place, mode.id, values)) return same;
  return std::make_shared<RandRMode>(values, mode.id, output);
}

Pending ReadOutput(const RandR::ScreenState& s, int index, const RandRDisplayModel* previous) {
  const RandR::Output& o = s.outputs[index];
  EarlierModes earlier(previous ? previous->Find(o.id) : nullptr);
  Pending p;
  RandRDisplay& d = p.display;
  d.id = o.id;
  d.connector = o.name;
  d.unit = index;
  d.builtin = IsBuiltinConnector(o.name);
  d.canSetPalette = s.depth <= 8;
  const RandR::Crtc* crtc = o.crtc ? s.FindCrtc(o.crtc) : nullptr;
  d.active = crtc && crtc->mode != 0;
  if (d.active) {
    d.crtc = crtc->id;
    d.bounds = {double(crtc->x), double(crtc->y), double(crtc->width), double(crtc->height)};
    d.rotation = RandR::RotationDegrees(crtc->rotation);
    d.mirrored = crtc->outputs.size() > 1;
  }

  if (!o.edid.isEmpty()) {
    try {
      p.edid = Edid::Parse(o.edid);
    } catch (const RuntimeException& e) {
      d.informationError =
          QStringLiteral("the EDID of %1 is unusable: %2").arg(o.name, e.Message());
    }
  }
  if (p.edid) {
    d.vendor = p.edid->vendorId;
    d.model = p.edid->productId;
    d.serial = p.edid->serialNumber;
    d.productName = p.edid->productName;
  }
  d.widthMm = o.mmWidth ? o.mmWidth : (p.edid ? p.edid->widthMm : 0);
  d.heightMm = o.mmHeight ? o.mmHeight : (p.edid ? p.edid->heightMm : 0);
  p.key = p.edid ? Edid::PrefsKey(*p.edid) : QStringLiteral("RandR:") + o.name;

  const double sx = d.active ? crtc->scaleX : 1, sy = d.active ? crtc->scaleY : 1;
  // The server's preferred modes; where it names none (a driver that does not
  // read the EDID), the monitor's own first detailed timing.
  const auto preferred = [&](int m, const RandR::Mode& mode) {
    if (o.preferredCount > 0) return m < o.preferredCount;
    if (!p.edid || !p.edid->preferred) return false;
    const Edid::Timing& t = *p.edid->preferred;
    return t.width == mode.width && t.height == mode.height && t.interlaced == mode.interlaced &&
           Edid::SameRate(t.refreshHz, mode.refreshHz);
  };
  d.modes.reserve(o.modes.size());
  for (int m = 0; m < o.modes.size(); ++m) {
    const RandR::Mode* mode = s.FindMode(o.modes[m]);
    if (!mode) continue;
    RandRModeRef handle =
        MakeMode(*mode, o.id, sx, sy, s.depth, preferred(m, *mode), p.edid, earlier, m);
    if (d.active && mode->id == crtc->mode) d.current = handle;
    d.modes.append(std::move(handle));
  }
  earlier.ShareList(d.modes);
  // A CRTC may run a mode the output does not list.
  if (d.active && !d.current)
    if (const RandR::Mode* mode = s.FindMode(crtc->mode))
      d.current = MakeMode(*mode, o.id, sx, sy, s.depth, false, p.edid, earlier, -1);
  return p;
}

// What the stored favourites and names of a monitor are keyed by: its serial
// number where it counts, else its preferences key.
QString StrongestIdentity(const Pending& p) {
  const qint64 serial = p.display.serial;
  if (serial >= 1 && serial != 0xFFFFFFFF)
    return QStringLiteral("%1x%2x%3").arg(p.display.vendor).arg(p.display.model).arg(serial);
  return p.key;
}

QString EdidHash(const QByteArray& blob) {
  return QString::fromLatin1(
      QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

QString RandRMode::PixelEncoding() const { return ::PixelEncoding(mValues.depth); }

quint32 RandRModeFlags(bool preferred, bool interlaced, bool usableEdid, bool advertised) {
  quint32 flags = DisplayModeFlags::kValid;
  if (!usableEdid || advertised) flags |= DisplayModeFlags::kSafe;
  if (preferred) flags |= DisplayModeFlags::kDefault | DisplayModeFlags::kNative;
  if (interlaced) flags |= DisplayModeFlags::kInterlaced;
  return flags;
}

RandRDisplayModel RandRDisplayModel::Build(const RandR::ScreenState& s,
                                           const RandRDisplayModel* previous) {
  QList<Pending> pending;
  for (int i = 0; i < s.outputs.size(); ++i)
    if (s.outputs[i].connected) pending.append(ReadOutput(s, i, previous));

  // Twins, two units of one model that report the same identity, are told
  // apart by the hash of their whole EDID, and where that is the same too by
  // their connectors. Every twin falls through, not only the later ones, so
  // that each keeps its key whichever connector it is on; a monitor alone
  // keeps the key it has always had.
  const auto fallThrough = [&](const std::function<QString(const Pending&)>& identity,
                               const std::function<void(Pending&)>& tellApart) {
    QList<int> twins;
    for (int i = 0; i < pending.size(); ++i)
      for (int j = 0; j < pending.size(); ++j)
        if (i != j && pending[i].edid && pending[j].edid &&
            TextEquals(identity(pending[i]), identity(pending[j]))) {
          twins.append(i);
          break;
        }
    for (int i : twins) tellApart(pending[i]);
  };
  fallThrough(StrongestIdentity, [](Pending& p) {
    p.key += QLatin1Char('-') + EdidHash(p.edid->blob);
    p.display.serial = 0;  // so that the serial-based unique IDs differ as well
  });
  fallThrough([](const Pending& p) { return p.key; },
              [](Pending& p) { p.key += QLatin1Char('@') + p.display.connector; });

  RandRDisplayModel model;
  model.screenWidth = s.width;
  model.screenHeight = s.height;
  for (Pending& p : pending) {
    RandRDisplay& d = p.display;
    d.stableIdentity = p.key;
    if (p.edid) {
      d.information = Edid::InformationDictionary(*p.edid, p.key);
    } else if (d.informationError.isEmpty()) {
      d.information = NewDictionary();
      d.information->SetValue(QStringLiteral("IODisplayPrefsKey"), p.key);
    }
    // Where the display is plugged in: the output's connector, as xrandr names it.
    if (d.information) d.information->SetValue(QStringLiteral("IODisplayLocation"), d.connector);
    model.displays.append(std::move(d));
  }

  // The primary output is the main display while it is on; else the first
  // display that is.
  int main = -1;
  for (int i = 0; i < model.displays.size(); ++i)
    if (model.displays[i].active && model.displays[i].id == s.primary) main = i;
  for (int i = 0; i < model.displays.size() && main < 0; ++i)
    if (model.displays[i].active) main = i;
  if (main >= 0) {
    model.displays[main].main = true;
    model.displays.move(main, 0);
  }
  return model;
}

const RandRDisplay* RandRDisplayModel::Find(DisplayID id) const {
  for (const RandRDisplay& d : displays)
    if (d.id == id) return &d;
  return nullptr;
}

std::optional<DisplayID> RandRDisplayModel::Main() const {
  if (!displays.isEmpty() && displays.first().main) return displays.first().id;
  return std::nullopt;
}

namespace {

bool SameModeList(const RandRDisplay& a, const RandRDisplay& b) {
  if (a.modes.size() != b.modes.size()) return false;
  for (int i = 0; i < a.modes.size(); ++i)
    if (a.modes[i]->Xid() != b.modes[i]->Xid() || a.modes[i]->IOFlags() != b.modes[i]->IOFlags())
      return false;
  return true;
}

qint64 ChangeFlags(const RandRDisplay& before, const RandRDisplay& after) {
  using namespace DisplayChangeFlags;
  qint64 flags = 0;
  if (!TextEquals(before.stableIdentity, after.stableIdentity))
    flags |= kRemoved | kAdded;  // another monitor
  if (before.active != after.active) flags |= after.active ? kEnabled : kDisabled;
  if (before.active && after.active) {
    const quint32 wasMode = before.current ? before.current->Xid() : 0;
    const quint32 isMode = after.current ? after.current->Xid() : 0;
    if (wasMode != isMode) flags |= kSetMode;
    if (before.bounds.left != after.bounds.left || before.bounds.top != after.bounds.top)
      flags |= kMoved;
    if (wasMode == isMode &&
        (before.bounds.width != after.bounds.width || before.bounds.height != after.bounds.height ||
         before.rotation != after.rotation))
      flags |= kDesktopShapeChanged;
  }
  if (before.main != after.main) flags |= kSetMain;
  if (before.mirrored != after.mirrored) flags |= after.mirrored ? kMirror : kUnMirror;
  if (!SameModeList(before, after)) flags |= kDesktopShapeChanged;  // a mode was added or removed
  return flags;
}

}  // namespace

QList<std::pair<DisplayID, qint64>> RandRChanges(const RandRDisplayModel& before,
                                                 const RandRDisplayModel& after) {
  using namespace DisplayChangeFlags;
  QList<std::pair<DisplayID, qint64>> changes;
  for (const RandRDisplay& d : after.displays) {
    const RandRDisplay* was = before.Find(d.id);
    const qint64 flags = was ? ChangeFlags(*was, d) : kAdded | (d.active ? kEnabled : 0);
    if (flags) changes.append({d.id, flags});
  }
  for (const RandRDisplay& d : before.displays)
    if (!after.Find(d.id)) changes.append({d.id, kRemoved | (d.active ? kDisabled : 0)});
  if (changes.isEmpty() && !after.displays.isEmpty() &&
      (before.screenWidth != after.screenWidth || before.screenHeight != after.screenHeight))
    changes.append({after.displays.first().id, kDesktopShapeChanged});
  return changes;
}
