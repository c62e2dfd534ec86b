#include "statusmenu/ResolutionPlan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <list>
#include <numeric>
#include <optional>
#include <vector>

#include "base/TextCompare.h"
#include "foundation/ResetRegistry.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/StatusMenuItem.h"

namespace StatusMenuItem {

namespace {

// Every field of a mode that its group, variant key, caption, title or
// favourite listing reads.
struct ModeFields {
  qint64 width, height, widthPixels, heightPixels, ioFlags, modeId;
  quint64 rateBits;
  bool safe, stretched;
  QString encoding;
};
ModeFields FieldsOf(const CGDisplayModeTQR& m) {
  return {m.Width,
          m.Height,
          m.WidthPixels,
          m.HeightPixels,
          m.IOFlags,
          m.IODisplayModeID,
          std::bit_cast<quint64>(m.RefreshRate),
          m.Safe,
          m.Flag_Stretched,
          m.New_PixelEncoding};
}
// Read in place, without copying the mode's encoding; the encoding is
// nearly always the very text compared with, shared, so its characters are
// read only when it is not.
inline bool SameEncoding(const QString& kept, const QString& e) {
  return (kept.constData() == e.constData() && kept.size() == e.size()) || kept == e;
}
bool StillThe(const ModeFields& f, const CGDisplayModeTQR& m) {
  if (f.width != m.Width || f.height != m.Height || f.widthPixels != m.WidthPixels ||
      f.heightPixels != m.HeightPixels || f.ioFlags != m.IOFlags || f.modeId != m.IODisplayModeID ||
      f.rateBits != std::bit_cast<quint64>(m.RefreshRate) || f.safe != m.Safe ||
      f.stretched != m.Flag_Stretched)
    return false;
  return SameEncoding(f.encoding, m.New_PixelEncoding);
}

// The modes a plan was made from and, exactly, the fields each had then, in
// a third of the room of a copy of the fields: a display lists hundreds of
// modes and the plans are checked against them for as long as it lives.
// Sizes and ids nearly always fit narrow numbers and a display's modes share
// one or two encodings, listed once; a mode whose fields do not fit keeps
// all of them aside.
class ModesSeen {
 public:
  void Assign(const QList<CGDisplayModeRef>& modes) {
    mModes.clear();
    mNarrow.clear();
    mMarks.clear();
    mEncodings.clear();
    mWide.clear();
    mModes.reserve(size_t(modes.size()));
    mNarrow.reserve(size_t(modes.size()));
    mMarks.reserve(size_t(modes.size()));
    for (const CGDisplayModeRef& mode : modes) {
      mModes.push_back(mode.get());
      mNarrow.emplace_back();
      mMarks.push_back(mode ? Mark(*mode, mNarrow.back()) : 0);
      if (mMarks.back() == kWide) mWide.push_back(FieldsOf(*mode));
    }
  }

  bool StillHold(const QList<CGDisplayModeRef>& modes) const {
    if (mModes.size() != size_t(modes.size())) return false;
    auto wide = mWide.begin();
    for (size_t k = 0; k < mModes.size(); ++k) {
      const CGDisplayModeTQR* mode = modes[qsizetype(k)].get();
      if (mode != mModes[k]) return false;
      if (!mode) continue;
      if (mMarks[k] == kWide) {
        if (!StillThe(*wide++, *mode)) return false;
        continue;
      }
      // Every field at once: a value that does not fit its narrow number
      // differs in the bits above it.
      const Narrow& n = mNarrow[k];
      const quint8 mark = mMarks[k];
      const quint64 flags = (mode->Safe ? kSafe : 0) | (mode->Flag_Stretched ? kStretched : 0);
      const quint64 differs =
          (quint64(mode->Width) ^ n.width) | (quint64(mode->Height) ^ n.height) |
          (quint64(mode->WidthPixels) ^ n.widthPixels) |
          (quint64(mode->HeightPixels) ^ n.heightPixels) |
          (quint64(mode->IODisplayModeID) ^ n.modeId) | (mode->IOFlags ^ n.ioFlags) |
          (std::bit_cast<quint64>(mode->RefreshRate) ^ n.rateBits) | (flags ^ (mark & kFlags));
      if (differs || !SameEncoding(mEncodings[mark >> kEncodingShift], mode->New_PixelEncoding))
        return false;
    }
    return true;
  }

 private:
  struct Narrow {
    quint64 rateBits = 0;
    quint16 width = 0, height = 0, widthPixels = 0, heightPixels = 0;
    quint32 ioFlags = 0, modeId = 0;
  };
  // A mark: the two flags, then the encoding's place in the list.
  static constexpr quint8 kSafe = 1, kStretched = 2, kFlags = 3, kEncodingShift = 2, kWide = 0xFF;
  static constexpr qsizetype kMostEncodings = (kWide >> kEncodingShift) - 1;

  quint8 Mark(const CGDisplayModeTQR& m, Narrow& n) {
    const auto fits = [](auto value, auto narrow) {
      return value >= 0 && std::make_unsigned_t<decltype(value)>(value) <=
                               std::numeric_limits<decltype(narrow)>::max();
    };
    if (!fits(m.Width, n.width) || !fits(m.Height, n.height) ||
        !fits(m.WidthPixels, n.widthPixels) || !fits(m.HeightPixels, n.heightPixels) ||
        !fits(m.IODisplayModeID, n.modeId))
      return kWide;
    qsizetype encoding = 0;
    while (encoding < mEncodings.size() && !SameEncoding(mEncodings[encoding], m.New_PixelEncoding))
      ++encoding;
    if (encoding == mEncodings.size()) {
      if (encoding == kMostEncodings) return kWide;
      mEncodings.append(m.New_PixelEncoding);
    }
    n = {std::bit_cast<quint64>(m.RefreshRate),
         quint16(m.Width),
         quint16(m.Height),
         quint16(m.WidthPixels),
         quint16(m.HeightPixels),
         m.IOFlags,
         quint32(m.IODisplayModeID)};
    return quint8((m.Safe ? kSafe : 0) | (m.Flag_Stretched ? kStretched : 0) |
                  (encoding << kEncodingShift));
  }

  std::vector<const CGDisplayModeTQR*> mModes;
  std::vector<Narrow> mNarrow;
  std::vector<quint8> mMarks;
  QList<QString> mEncodings;
  // Those of the modes marked wide, in list order.
  std::vector<ModeFields> mWide;
};

// The favourites listed for a lookup, a current mode and "ShowUnsafe".
struct ListedFavorites {
  std::shared_ptr<DisplayFavorites::Lookup> stored;
  std::optional<ModeFields> current;
  bool showUnsafe = false;
  QList<CGDisplayModeRef> modes;
};

struct Planned {
  const CGDisplayTQR* display = nullptr;
  // The modes the plan was made from. Not held: holding the list would make
  // every write to the display's list copy it. The plan's variants hold
  // theirs, so no address it hands out can be reused by another mode.
  ModesSeen modes;
  // The check scope in which the modes were last compared; 0 for none.
  quint64 checkedIn = 0;
  std::optional<ResolutionPlan> plans[2];
  // The variants each plan lists, kept when the plans are let go.
  std::optional<qsizetype> variantCounts[2];
  // Every mode with a signature as its folded signature's hash and its
  // index, in that order: a key per mode, not a text.
  std::optional<std::vector<std::pair<quint64, qint64>>> bySignature;
  std::optional<ListedFavorites> favorites;
};
// A list, as its entries never move: a plan handed out stays where it is
// while another display's entry is added.
std::list<Planned> sPlanned;

// The open check scopes, and the number of the outermost one.
int sCheckScopes = 0;
quint64 sCheckScope = 0;

// At least ten digits, zeros in front, as the group sort key wants them.
QString Padded(qint64 number) {
  char digits[32];
  char* const start = digits + 10;
  const char* const end = std::to_chars(start, digits + sizeof digits, number).ptr;
  char* first = start;
  while (number >= 0 && end - first < 10) *--first = '0';
  return QString::fromLatin1(first, end - first);
}

// A listed mode by the fields its resolution text is made of: modes are
// grouped by these numbers, and each group's text is made once.
struct Listed {
  qint64 width, height;
  // Plain, HiDPI, HiDPI and stretched, stretched: the order of their texts.
  int kind;
  qint64 index;
  auto operator<=>(const Listed&) const = default;
  bool SameGroup(const Listed& other) const {
    return width == other.width && height == other.height && kind == other.kind;
  }
};

// The modes the menu lists, a group's members next to each other in list order.
std::vector<Listed> ListedModes(const CGDisplayRef& display, bool showUnsafe) {
  std::vector<Listed> listed;
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  listed.reserve(size_t(modes.size()));
  for (qsizetype k = 0; k < modes.size(); ++k) {
    const CGDisplayModeRef& mode = modes[k];
    if (!mode || mode->Width < 1 || mode->Height < 1) continue;
    if (!mode->Safe && !showUnsafe) continue;
    const bool stretched = mode->Flag_Stretched;
    const int kind = mode->IsRetina() ? (stretched ? 2 : 1) : (stretched ? 3 : 0);
    listed.push_back({mode->Width, mode->Height, kind, k});
  }
  std::sort(listed.begin(), listed.end());
  return listed;
}

// Calls `group` with each group's first and past-the-last listed mode.
template <typename Group>
void ForEachGroup(const std::vector<Listed>& listed, Group group) {
  for (auto first = listed.begin(); first != listed.end();) {
    const auto last = std::find_if(first + 1, listed.end(),
                                   [&](const Listed& l) { return !first->SameGroup(l); });
    group(first, last);
    first = last;
  }
}

ResolutionPlan MakePlan(const CGDisplayRef& display, bool showUnsafe) {
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  const std::vector<Listed> listed = ListedModes(display, showUnsafe);
  std::vector<PlannedGroup> found;
  std::vector<std::pair<qint64, qint64>> sizes;
  ForEachGroup(listed, [&](auto first, auto last) {
    PlannedGroup group;
    group.text = modes[first->index]->DisplayResolution();
    group.members.reserve(last - first);
    for (auto member = first; member != last; ++member) group.members.append(member->index);
    found.push_back(std::move(group));
    sizes.emplace_back(first->width, first->height);
  });
  std::vector<size_t> order(found.size());
  std::iota(order.begin(), order.end(), 0);
  // In the order of their keys: width and height padded to ten digits, then
  // the text. Sizes of up to ten digits compare as numbers the same. No two
  // groups share a key, so the groups come out in one order however found.
  const auto before = [&](size_t a, size_t b) {
    const auto [wa, ha] = sizes[a];
    const auto [wb, hb] = sizes[b];
    if (std::max({wa, ha, wb, hb}) > 9999999999)
      return TextCompare(Padded(wa) + Padded(ha) + u'|' + found[a].text,
                         Padded(wb) + Padded(hb) + u'|' + found[b].text) < 0;
    if (wa != wb) return wa < wb;
    if (ha != hb) return ha < hb;
    return TextCompare(found[a].text, found[b].text) < 0;
  };
  // Found by size already, nearly always in that order.
  if (!std::is_sorted(order.begin(), order.end(), before))
    std::sort(order.begin(), order.end(), before);

  ResolutionPlan plan;
  plan.groups.reserve(qsizetype(found.size()));
  for (size_t index : order) {
    PlannedGroup group = std::move(found[index]);
    group.variants = UniqueResolutionModes(display, group.members, nullptr);
    if (!group.variants.isEmpty())
      group.aspect = AspectRatio(group.variants.first()->Width, group.variants.first()->Height);
    // The variants' titles are made when the submenu shows them: a
    // plan lives as long as the display, the titles are rarely shown.
    if (group.variants.size() > 1) group.variantTitles.resize(size_t(group.variants.size()));
    plan.groups.append(std::move(group));
  }
  return plan;
}

// How many variants MakePlan would list, without making its groups: every
// opening reserves tags for them, few open a display's submenu.
qsizetype VariantCount(const CGDisplayRef& display, bool showUnsafe) {
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  std::vector<const CGDisplayModeTQR*> variants;
  qsizetype count = 0;
  ForEachGroup(ListedModes(display, showUnsafe), [&](auto first, auto last) {
    variants.clear();
    for (auto member = first; member != last; ++member) {
      const CGDisplayModeTQR* mode = modes[member->index].get();
      if (std::none_of(variants.begin(), variants.end(), [&](const CGDisplayModeTQR* seen) {
            return SameResolutionVariant(*seen, *mode);
          }))
        variants.push_back(mode);
    }
    count += qsizetype(variants.size());
  });
  return count;
}

}  // namespace

namespace {
// The display's entry, emptied when its modes have changed since it was made.
Planned& PlannedFor(const CGDisplayRef& display) {
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  auto planned = std::find_if(sPlanned.begin(), sPlanned.end(),
                              [&](const Planned& p) { return p.display == display.get(); });
  if (planned == sPlanned.end()) {
    planned = sPlanned.emplace(sPlanned.end());
    planned->display = display.get();
  }
  if (sCheckScopes > 0 && planned->checkedIn == sCheckScope) return *planned;
  planned->checkedIn = sCheckScopes > 0 ? sCheckScope : 0;
  if (!planned->modes.StillHold(modes)) {
    planned->modes.Assign(modes);
    for (int unsafe : {0, 1}) {
      planned->plans[unsafe].reset();
      planned->variantCounts[unsafe].reset();
    }
    planned->bySignature.reset();
    planned->favorites.reset();
  }
  return *planned;
}
}  // namespace

PlanCheckScope::PlanCheckScope() {
  if (sCheckScopes++ == 0) ++sCheckScope;
}
PlanCheckScope::~PlanCheckScope() { --sCheckScopes; }

namespace {
const ResolutionPlan& PlanIn(Planned& planned, const CGDisplayRef& display, bool showUnsafe) {
  std::optional<ResolutionPlan>& plan = planned.plans[showUnsafe ? 1 : 0];
  if (!plan) {
    plan = MakePlan(display, showUnsafe);
    qsizetype count = 0;
    for (const PlannedGroup& group : plan->groups) count += group.variants.size();
    planned.variantCounts[showUnsafe ? 1 : 0] = count;
  }
  return *plan;
}
}  // namespace

const ResolutionPlan& PlanOf(const CGDisplayRef& display, bool showUnsafe) {
  return PlanIn(PlannedFor(display), display, showUnsafe);
}

qsizetype PlannedVariantCount(const CGDisplayRef& display, bool showUnsafe) {
  Planned& planned = PlannedFor(display);
  std::optional<qsizetype>& count = planned.variantCounts[showUnsafe ? 1 : 0];
  if (!count) count = VariantCount(display, showUnsafe);
  return *count;
}

void ReleasePlans() {
  for (Planned& planned : sPlanned)
    for (std::optional<ResolutionPlan>& plan : planned.plans) plan.reset();
}

namespace {
QList<qint64> WithSignature(Planned& planned, const CGDisplayRef& display, const QString& folded) {
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  auto& made = planned.bySignature;
  if (!made) {
    made.emplace();
    made->reserve(size_t(modes.size()));
    for (qsizetype k = 0; k < modes.size(); ++k) {
      const CGDisplayModeRef& mode = modes[k];
      if (!mode || mode->Width < 1 || mode->Height < 1) continue;
      made->emplace_back(DisplayFavorites::FoldedSignatureHash(*mode), k);
    }
    std::sort(made->begin(), made->end());
  }
  QList<qint64> found;
  if (folded.isEmpty()) return found;
  const quint64 hash = DisplayFavorites::SignatureHash(folded);
  auto k = std::lower_bound(made->begin(), made->end(), std::pair(hash, qint64(-1)));
  // Another signature can share the hash: the real one decides.
  for (; k != made->end() && k->first == hash; ++k)
    if (DisplayFavorites::FoldedModeSignature(modes[k->second]) == folded) found.append(k->second);
  return found;
}
}  // namespace

QList<qint64> ModesBySignature(const CGDisplayRef& display, const QString& folded) {
  return WithSignature(PlannedFor(display), display, folded);
}

QList<CGDisplayModeRef> FavoriteModesOf(const CGDisplayRef& display,
                                        const std::shared_ptr<DisplayFavorites::Lookup>& stored,
                                        const CGDisplayModeRef& current, bool showUnsafe) {
  if (!stored) return DisplayFavorites::AvailableModes(display);
  Planned& planned = PlannedFor(display);
  std::optional<ListedFavorites>& listed = planned.favorites;
  // The current mode only picks which of the modes sharing a signature is
  // listed, by comparing these same fields.
  auto sameCurrent = [&] {
    if (!current || !listed->current) return !current == !listed->current;
    return StillThe(*listed->current, *current);
  };
  if (listed && listed->stored == stored && listed->showUnsafe == showUnsafe && sameCurrent())
    return listed->modes;
  QList<qint64> candidates;
  for (const QString& key : stored->FavoriteKeys())
    candidates += WithSignature(planned, display, key);
  std::sort(candidates.begin(), candidates.end());
  listed = ListedFavorites{
      stored, current ? std::optional(FieldsOf(*current)) : std::nullopt, showUnsafe,
      DisplayFavorites::AvailableModes(display, *stored, current, candidates, showUnsafe)};
  return listed->modes;
}

void KeepPlansOf(const QList<CGDisplayRef>& displays) {
  std::erase_if(sPlanned, [&](const Planned& planned) {
    return std::none_of(displays.begin(), displays.end(), [&](const CGDisplayRef& display) {
      return display.get() == planned.display;
    });
  });
}

void ResetPlans() { sPlanned.clear(); }

namespace {
const bool kResetRegistered = ResetRegistry::Register("ResolutionPlan", &ResetPlans);
}  // namespace

}  // namespace StatusMenuItem
