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
  std::shared_ptr<const Edid::Info> edid;
  QString key;
};

RandRModeRef MakeMode(const RandRDisplay& d, const RandR::Mode& mode, bool preferred) {
  RandRMode::Values values;
  values.pixelWidth = mode.width;
  values.pixelHeight = mode.height;
  // A scaling transform stays on the CRTC across mode changes, so the
  // desktop of every mode of the output is scaled alike.
  values.width = std::lround(mode.width * d.scaleX);
  values.height = std::lround(mode.height * d.scaleY);
  values.refreshRate = mode.refreshHz;
  values.ioFlags = RandRModeFlags(preferred, mode.interlaced, d.edid != nullptr,
                                  d.edid && Edid::Advertises(*d.edid, mode.width, mode.height,
                                                             mode.refreshHz, mode.interlaced));
  values.depth = quint8(d.depth > 0 && d.depth <= 32 ? d.depth : 0);
  return std::make_shared<RandRMode>(values, mode.id, d.id);
}

// The server's preferred modes; where it names none (a driver that does not
// read the EDID), the monitor's own first detailed timing.
bool IsPreferred(const RandRDisplay& d, int place, const RandR::Mode& mode) {
  if (d.preferredCount > 0) return place >= 0 && place < d.preferredCount;
  if (!d.edid || !d.edid->preferred) return false;
  const Edid::Timing& t = *d.edid->preferred;
  return t.width == mode.width && t.height == mode.height && t.interlaced == mode.interlaced &&
         Edid::SameRate(t.refreshHz, mode.refreshHz);
}

Pending ReadOutput(const RandR::ScreenState& s, int index) {
  const RandR::Output& o = s.outputs[index];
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
      p.edid = std::make_shared<const Edid::Info>(Edid::Parse(o.edid));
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

  if (d.active) {
    d.currentId = crtc->mode;
    d.scaleX = crtc->scaleX;
    d.scaleY = crtc->scaleY;
  }
  d.modeIds = o.modes;
  d.preferredCount = o.preferredCount;
  d.depth = s.depth;
  d.table = s.modes;
  d.edid = p.edid;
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

QList<RandRModeRef> RandRDisplay::Modes() const {
  QList<RandRModeRef> modes;
  modes.reserve(modeIds.size());
  for (int m = 0; m < modeIds.size(); ++m)
    if (const RandR::Mode* mode = table.Find(modeIds[m]))
      modes.append(MakeMode(*this, *mode, IsPreferred(*this, m, *mode)));
  return modes;
}

RandRModeRef RandRDisplay::Current() const {
  if (!currentId) return nullptr;
  const RandR::Mode* mode = table.Find(currentId);
  if (!mode) return nullptr;
  // A CRTC may run a mode the output does not list, which is not preferred.
  const qsizetype place = modeIds.indexOf(currentId);
  return MakeMode(*this, *mode, place >= 0 && IsPreferred(*this, int(place), *mode));
}

void ShareWithEarlier(RandR::ScreenState& read, const RandR::ScreenState& earlier) {
  if (read.modes == earlier.modes) read.modes = earlier.modes;
  for (RandR::Output& output : read.outputs)
    if (const RandR::Output* was = earlier.FindOutput(output.id))
      if (output.modes == was->modes) output.modes = was->modes;
}

quint32 RandRModeFlags(bool preferred, bool interlaced, bool usableEdid, bool advertised) {
  quint32 flags = DisplayModeFlags::kValid;
  if (!usableEdid || advertised) flags |= DisplayModeFlags::kSafe;
  if (preferred) flags |= DisplayModeFlags::kDefault | DisplayModeFlags::kNative;
  if (interlaced) flags |= DisplayModeFlags::kInterlaced;
  return flags;
}

RandRDisplayModel RandRDisplayModel::Build(const RandR::ScreenState& s) {
  QList<Pending> pending;
  for (int i = 0; i < s.outputs.size(); ++i)
    if (s.outputs[i].connected) pending.append(ReadOutput(s, i));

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

// The modes' flags follow from their place among the preferred ones and the
// monitor's EDID.
bool SameModeList(const RandRDisplay& a, const RandRDisplay& b) {
  if (a.modeIds != b.modeIds || a.preferredCount != b.preferredCount) return false;
  if (!a.edid || !b.edid) return !a.edid && !b.edid;
  return a.edid->blob == b.edid->blob;
}

qint64 ChangeFlags(const RandRDisplay& before, const RandRDisplay& after) {
  using namespace DisplayChangeFlags;
  qint64 flags = 0;
  if (!TextEquals(before.stableIdentity, after.stableIdentity))
    flags |= kRemoved | kAdded;  // another monitor
  if (before.active != after.active) flags |= after.active ? kEnabled : kDisabled;
  if (before.active && after.active) {
    const quint32 wasMode = before.currentId;
    const quint32 isMode = after.currentId;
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
