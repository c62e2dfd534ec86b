#include "statusmenu/StatusMenuItem.h"

#include <QHash>
#include <QImage>
#include <algorithm>
#include <bit>
#include <charconv>
#include <optional>
#include <vector>

#include "base/DebugLog.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "display/CoreEngine.h"
#include "display/RefreshRateText.h"
#include "foundation/CorePreferences.h"
#include "foundation/HeapTrim.h"
#include "foundation/ObjectMemo.h"
#include "foundation/ResetRegistry.h"
#include "foundation/UniversalExtension.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/DisplayTools.h"
#include "statusmenu/MenuActionCodes.h"
#include "statusmenu/MenuSymbols.h"
#include "statusmenu/ResolutionPlan.h"

namespace StatusMenuItem {

MyCocoaStatusItemRef eStatusItem;
NativeImageRef DefaultIcon;
NativeMenuRef mCurrentMenu;
QList<NativeMenuItemRef> mSavedMenuRefs;
MenuTagTable sSpecificResMenuTags;
std::function<NativeMenuRef()> MenuBuilder;
int iMenuBuilds = 0;

namespace {

const QString kProduct = QStringLiteral("Lumetra");
const char kDispatchOwner = 0;
const char kReleaseOwner = 0;

// The number of the build whose items mSavedMenuRefs holds.
quint64 sBuildNumber = 0;
// Menus replaced by a build, with their items and tags: freed once the new
// menu has been shown, not while it is being built.
struct RetiredMenu {
  NativeMenuRef menu;
  QList<NativeMenuItemRef> refs;
  MenuTagTable tags;
};
QList<RetiredMenu> sRetired;

// What stays the same during one build, read once: the build runs in one
// go on the main thread, and asking the system or the favourites for every
// mode item again is slow.
// What one display gives a build, each read when first needed.
struct DisplayBuild {
  const CGDisplayTQR* display = nullptr;
  std::optional<CGDisplayModeRef> current;
  std::shared_ptr<DisplayFavorites::Lookup> stored;
  std::optional<bool> stableKey;
};
struct BuildCache {
  // Few displays, each asked for once per mode: the one asked last is
  // found first, the others by a short search. Shared with the display's
  // submenu, which is made later from what the build read.
  std::vector<std::shared_ptr<DisplayBuild>> displays;
  DisplayBuild* last = nullptr;
  // "ShowUnsafe", read when first asked.
  std::optional<bool> showUnsafe;
};
BuildCache* sBuild = nullptr;

// While a display's submenu is made after its build: the tag its next item
// takes (the build reserved them all), and the build its items belong to.
qint64* sTagCursor = nullptr;
std::optional<quint64> sItemsBuild;

// The tag of an item with that table entry: the next one of the table, or
// the next one reserved for a submenu made late.
qint64 ReserveTag(const QString& entry) {
  if (sTagCursor) return (*sTagCursor)++;
  sSpecificResMenuTags.append(entry);
  return sSpecificResMenuTags.size();
}
// Items of a replaced menu are not kept with the current ones.
bool KeepsItems() { return !sItemsBuild || *sItemsBuild == sBuildNumber; }

// The build the builders read through and number for while it lives; the
// one it replaced comes back when it ends.
class BuildScope {
 public:
  BuildScope(BuildCache* cache, qint64* cursor, std::optional<quint64> items)
      : mBuild(std::exchange(sBuild, cache)),
        mCursor(std::exchange(sTagCursor, cursor)),
        mItems(std::exchange(sItemsBuild, items)) {}
  ~BuildScope() {
    sBuild = mBuild;
    sTagCursor = mCursor;
    sItemsBuild = mItems;
  }
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

 private:
  BuildCache* mBuild;
  qint64* mCursor;
  std::optional<quint64> mItems;
};

// What the build has read of the display; a build must be running. A copy:
// the list it is kept in moves as displays are added.
std::shared_ptr<DisplayBuild> SharedBuildOf(const CGDisplayRef& display) {
  for (const auto& known : sBuild->displays)
    if (known->display == display.get()) return known;
  sBuild->displays.push_back(std::make_shared<DisplayBuild>());
  sBuild->displays.back()->display = display.get();
  return sBuild->displays.back();
}

DisplayBuild* BuildOf(const CGDisplayRef& display) {
  if (!sBuild) return nullptr;
  if (sBuild->last && sBuild->last->display == display.get()) return sBuild->last;
  return sBuild->last = SharedBuildOf(display).get();
}

CGDisplayModeRef CurrentModeOf(const CGDisplayRef& display) {
  DisplayBuild* build = BuildOf(display);
  if (!build) return display->CurrentMode();
  if (!build->current) build->current = display->CurrentMode();
  return *build->current;
}

// "ShowUnsafe", read once per build.
bool ShowUnsafe() {
  auto read = [] {
    return CorePreferences::GetPrefsBoolValue(QStringLiteral("ShowUnsafe"), {}, false);
  };
  if (!sBuild) return read();
  if (!sBuild->showUnsafe) sBuild->showUnsafe = read();
  return *sBuild->showUnsafe;
}

// The display's favourites and names, read once per build.
const std::shared_ptr<DisplayFavorites::Lookup>& SharedStoredOf(const CGDisplayRef& display) {
  static const std::shared_ptr<DisplayFavorites::Lookup> kNone;
  DisplayBuild* build = BuildOf(display);
  if (!build) return kNone;
  if (!build->stored) build->stored = DisplayFavorites::SharedLookup(display);
  return build->stored;
}
const DisplayFavorites::Lookup* StoredOf(const CGDisplayRef& display) {
  return SharedStoredOf(display).get();
}

bool HasStableKey(const CGDisplayRef& display) {
  DisplayBuild* build = BuildOf(display);
  if (!build) return !DisplayFavorites::StableDisplayKey(display).isEmpty();
  if (!build->stableKey) build->stableKey = !DisplayFavorites::StableDisplayKey(display).isEmpty();
  return *build->stableKey;
}

bool IsFavorite(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  const DisplayFavorites::Lookup* stored = StoredOf(display);
  return stored ? stored->IsFavorite(mode) : DisplayFavorites::IsFavorite(display, mode);
}

QString ModeName(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  const DisplayFavorites::Lookup* stored = StoredOf(display);
  return stored ? stored->ModeName(mode) : DisplayFavorites::ModeName(display, mode);
}

// The texts of a mode item, made from these fields of the mode only.
struct TextInputs {
  qint64 width, height, widthPixels, heightPixels;
  quint64 rateBits;
  bool safe, stretched;
  QString encoding;
  bool operator==(const TextInputs&) const = default;
};
struct ModeTexts {
  // `titled`: "<resolution> · <caption>", the title of most mode items.
  QString resolution, caption, titled;
  // The resolution's hash, made once: modes are grouped by it every build.
  size_t resolutionHash = 0;
};
ObjectMemo<CGDisplayModeTQR, TextInputs, ModeTexts> textMemo;

ModeTexts TextsOf(const CGDisplayModeRef& mode) {
  const CGDisplayModeTQR& m = *mode;
  return textMemo.Get(
      m,
      {m.Width, m.Height, m.WidthPixels, m.HeightPixels, std::bit_cast<quint64>(m.RefreshRate),
       m.Safe, m.Flag_Stretched, m.New_PixelEncoding},
      [&](const CGDisplayModeTQR&) {
        const QString resolution = m.DisplayResolution();
        const QString caption = ModeCaption(mode);
        return ModeTexts{resolution, caption, resolution + QStringLiteral(" · ") + caption,
                         qHash(resolution)};
      });
}

QString CaptionOf(const CGDisplayModeRef& mode) {
  return mode ? TextsOf(mode).caption : ModeCaption(mode);
}
QString ResolutionOf(const CGDisplayModeRef& mode) { return TextsOf(mode).resolution; }

// "<resolution> · <variant caption>".
QString VariantTitle(const CGDisplayModeRef& mode, const QList<CGDisplayModeRef>& modes) {
  const ModeTexts texts = TextsOf(mode);
  const QString caption = VariantCaption(mode, modes);
  return caption == texts.caption ? texts.titled
                                  : texts.resolution + QStringLiteral(" · ") + caption;
}

void Log(const QString& line) { CoreBasicUI::DebugLogTQR(line); }

// An item under a tag with its table entry given (null for none): the
// targets and symbol come from the entry.
void AppendTableItem(const NativeMenuRef& menu, const QString& caption, qint64 tag,
                     const QString& entry, bool enabled, qint64 indentation);
QString SymbolForEntry(const QString& entry);

// The status item's picture when the desktop has no "display" symbol: a
// one-colour template, read once.
NativeImageRef BuiltInPicture() {
  static const QImage picture(QStringLiteral(":/icons/picMenuIconApp64px.png"));
  if (picture.isNull()) throw IOException(QStringLiteral("The menu bar picture is missing."));
  auto image = std::make_shared<NativeImage>();
  image->picture = picture;
  image->size = QSizeF(18, 18);
  image->isTemplate = true;
  image->accessibilityDescription = kProduct;
  return image;
}

QString MakeTagEntry(qint64 uid, qint64 action) {
  char text[48];
  char* end = std::to_chars(text, text + 20, uid).ptr;
  *end++ = '/';
  end = std::to_chars(end, end + 20, action).ptr;
  return QString::fromLatin1(text, end - text);
}

// The few entries of the displays' actions come back at every opening: each
// is made once and shared. Ids of displays gone may pile up over a long
// session, so the memo starts afresh when it grows past any real set.
QHash<std::pair<qint64, qint64>, QString> sTagEntries;

QString TagEntry(qint64 uid, qint64 action) {
  if (sTagEntries.size() > 1024) sTagEntries.clear();
  const std::pair key{uid, action};
  const auto found = sTagEntries.constFind(key);
  if (found != sTagEntries.cend()) return *found;
  return *sTagEntries.insert(key, MakeTagEntry(uid, action));
}

// The entry of a mode action of the display: 0 "Apply", 1 "Details…", 2 the
// favourite toggle.
QString ModeActionEntry(const CGDisplayRef& display, int which) {
  static constexpr qint64 kActions[] = {DisplayAction::kApply, DisplayAction::kModeDetails,
                                        DisplayAction::kToggleFavorite};
  return TagEntry(display->UniqueUD, kActions[which]);
}

// The entries of `count` modes' actions appended as one run; the tag of the
// first.
qint64 AppendModeActionEntries(const CGDisplayRef& display, bool favoriteToggle, qsizetype count) {
  const QString entries[3] = {ModeActionEntry(display, 0), ModeActionEntry(display, 1),
                              favoriteToggle ? ModeActionEntry(display, 2) : QString()};
  const qint64 first = sSpecificResMenuTags.size() + 1;
  sSpecificResMenuTags.appendRepeated(std::span(entries, favoriteToggle ? 3 : 2), count);
  return first;
}

// The first tag of a mode's actions: appended, or the next ones reserved
// for a submenu made late.
qint64 ReserveModeActions(const CGDisplayRef& display, bool favoriteToggle) {
  if (!sTagCursor) return AppendModeActionEntries(display, favoriteToggle, 1);
  const qint64 first = *sTagCursor;
  *sTagCursor += favoriteToggle ? 3 : 2;
  return first;
}

// The two numbers of a tag-table entry.
qint64 EntryField(const QString& entry, int field) {
  return NumericText::LeadingInteger(entry.section(u'/', field, field));
}

CocoaAppMenuItemRef NewItem(const QString& caption) {
  auto item = std::make_shared<CocoaAppMenuItemTQ>();
  item->title = caption;
  item->enabled = true;
  return item;
}

// Kept first, so the item lives as long as the menu that shows it.
void AddItem(const NativeMenuRef& menu, const NativeMenuItemRef& item) {
  if (KeepsItems()) mSavedMenuRefs.append(item);
  menu->AddItem(item);
}

// An item acting on the display (and mode) under a tag its table entry
// already has. Items of a replaced menu are not kept with the current ones.
void AppendDisplayItem(const NativeMenuRef& menu, const CGDisplayRef& display, qint64 action,
                       const QString& caption, const MenuSymbols::SymbolKey& symbol,
                       const CGDisplayModeRef& mode, qint64 tag, bool keep) {
  CocoaAppMenuItemRef item = NewItem(caption);
  item->tag = tag;
  item->TargetDisplayUID = display->UniqueUD;
  item->TargetAction = action;
  item->ChosenDisplayMode = mode;
  MenuSymbols::Apply(item.get(), symbol);
  if (keep) mSavedMenuRefs.append(item);
  menu->AddItem(item);
}

// "Apply", "Details…" and the favourite toggle under the tags from `first`.
void MakeResolutionActions(const NativeMenuRef& menu, const CGDisplayRef& display,
                           const CGDisplayModeRef& mode, qint64 first, bool favoriteToggle,
                           bool favorite, bool keep) {
  static const MenuSymbols::SymbolKey kApply(QStringLiteral("checkmark"));
  static const MenuSymbols::SymbolKey kDetails(QStringLiteral("info.circle"));
  static const MenuSymbols::SymbolKey kRemove(QStringLiteral("star.slash"));
  static const MenuSymbols::SymbolKey kAdd(QStringLiteral("star"));
  static const QString kApplyCaption = QStringLiteral("Apply");
  static const QString kDetailsCaption = QStringLiteral("Details…");
  static const QString kRemoveCaption = QStringLiteral("Remove Favorite");
  static const QString kAddCaption = QStringLiteral("Add Favorite");
  AppendDisplayItem(menu, display, DisplayAction::kApply, kApplyCaption, kApply, mode, first, keep);
  AppendDisplayItem(menu, display, DisplayAction::kModeDetails, kDetailsCaption, kDetails, mode,
                    first + 1, keep);
  if (!favoriteToggle) return;
  if (favorite)
    AppendDisplayItem(menu, display, DisplayAction::kToggleFavorite, kRemoveCaption, kRemove, mode,
                      first + 2, keep);
  else
    AppendDisplayItem(menu, display, DisplayAction::kToggleFavorite, kAddCaption, kAdd, mode,
                      first + 2, keep);
}

// A mode's submenu of actions, made when first read (most never are). Its
// tags and table entries are taken when the menu is made, in build order;
// what the filler needs is kept in the menu itself, so a build makes no
// closure per mode.
class ModeActionsMenu : public NativeMenu {
 public:
  ModeActionsMenu(const QString& title, const CGDisplayRef& display, const CGDisplayModeRef& mode)
      : NativeMenu(title),
        mDisplay(display),
        mMode(mode),
        mBuild(sItemsBuild.value_or(sBuildNumber)) {
    autoenablesItems = false;
    mFavoriteToggle = HasStableKey(display);
    mStored = SharedStoredOf(display);
    mFirst = ReserveModeActions(display, mFavoriteToggle);
    items.SetFiller([menu = this] { menu->Fill(); });
  }

 private:
  void Fill() {
    const bool favorite =
        mFavoriteToggle &&
        (mStored ? mStored->IsFavorite(mMode) : DisplayFavorites::IsFavorite(mDisplay, mMode));
    items.reserve(3);
    MakeResolutionActions(shared_from_this(), mDisplay, mMode, mFirst, mFavoriteToggle, favorite,
                          mBuild == sBuildNumber);
  }

  CGDisplayRef mDisplay;
  CGDisplayModeRef mMode;
  std::shared_ptr<DisplayFavorites::Lookup> mStored;
  quint64 mBuild;
  qint64 mFirst = 0;
  bool mFavoriteToggle = false;
};

// The title kept in the plan's slot, made anew when the name it leads with
// has changed; without a slot, the shared one of the three texts.
MenuSymbols::ResolutionTitleRef TitleIn(PlannedGroup::TitleSlot* slot, const QString& resolution,
                                        const QString& badge, const QString& prefix) {
  if (!slot) return MenuSymbols::ResolutionTitleOf(resolution, badge, prefix);
  if (!slot->title || slot->prefix != prefix) {
    slot->title = MenuSymbols::ResolutionTitleOf(resolution, badge, prefix);
    slot->prefix = prefix;
  }
  return slot->title;
}

const MenuSymbols::SymbolKey& UnsafeSymbol() {
  static const MenuSymbols::SymbolKey kUnsafe(QStringLiteral("exclamationmark.triangle"));
  return kUnsafe;
}

// A mode's item with its submenu of actions; the title from the plan's slot
// when one is given.
void AppendModeItem(const NativeMenuRef& menu, const CGDisplayRef& display,
                    const CGDisplayModeRef& mode, const QString& caption, const QString& badge,
                    const MenuSymbols::SymbolKey* symbol, PlannedGroup::TitleSlot* slot) {
  CocoaAppMenuItemRef item = NewItem(caption);
  const CGDisplayModeRef current = CurrentModeOf(display);
  const bool isCurrent = current && current->EqualTo(mode);
  if (isCurrent) item->state = 1;
  if (!mode->Safe)
    MenuSymbols::Apply(item.get(), UnsafeSymbol());
  else if (symbol)
    MenuSymbols::Apply(item.get(), *symbol);
  MenuSymbols::ApplyResolutionTitle(
      item.get(), TitleIn(slot, caption, badge, ModeName(display, mode)), isCurrent);
  item->submenu = std::make_shared<ModeActionsMenu>(caption, display, mode);
  AddItem(menu, item);
}

void AppendResolutionGroups(const NativeMenuRef& menu, const CGDisplayRef& display,
                            const CGDisplayModeRef& current) {
  const ResolutionPlan& plan = PlanOf(display, ShowUnsafe());
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  const QString currentResolution = current ? ResolutionOf(current) : QString();
  for (const PlannedGroup& planned : plan.groups) {
    // The current mode leads its group and may stand for a duplicate: only
    // that group is worked out anew.
    const bool holdsCurrent =
        current && std::any_of(planned.members.begin(), planned.members.end(),
                               [&](qint64 k) { return current->EqualTo(modes[k]); });
    const QString& text = planned.text;
    const QList<CGDisplayModeRef> variants =
        holdsCurrent ? UniqueResolutionModes(display, planned.members, current) : planned.variants;
    if (variants.isEmpty()) continue;
    const CGDisplayModeRef& first = variants.first();
    const QString aspect = holdsCurrent ? AspectRatio(first->Width, first->Height) : planned.aspect;
    // Titles kept in the plan hold for its own variants only.
    PlannedGroup::TitleSlot* const groupSlot = holdsCurrent ? nullptr : &planned.groupTitle;
    if (variants.size() == 1) {
      AppendModeItem(menu, display, first, text, aspect, nullptr, groupSlot);
      continue;
    }
    CocoaAppMenuItemRef group = NewItem(text);
    const bool checked = current && TextEquals(currentResolution, text);
    if (checked) group->state = 1;
    // Whichever variant is chosen will need confirming: say so before the submenu opens.
    if (std::none_of(variants.begin(), variants.end(),
                     [](const CGDisplayModeRef& variant) { return variant->Safe; }))
      MenuSymbols::Apply(group.get(), UnsafeSymbol());
    // A name shared by every variant leads the group's title.
    QString shared = ModeName(display, first);
    for (const CGDisplayModeRef& variant : variants) {
      if (ModeName(display, variant) != shared) {
        shared.clear();
        break;
      }
    }
    MenuSymbols::ApplyResolutionTitle(group.get(), TitleIn(groupSlot, text, aspect, shared),
                                      checked);
    NativeMenuRef submenu = NewMenu(text);
    submenu->items.reserve(variants.size());
    for (qsizetype i = 0; i < variants.size(); ++i)
      AppendModeItem(submenu, display, variants[i], VariantTitle(variants[i], variants), {},
                     nullptr, holdsCurrent ? nullptr : &planned.variantTitles[size_t(i)]);
    group->submenu = submenu;
    AddItem(menu, group);
  }
}

// The favourites the display's submenu shows, from what the build read.
QList<CGDisplayModeRef> FavoritesOf(const CGDisplayRef& display) {
  return FavoriteModesOf(display, SharedStoredOf(display), CurrentModeOf(display), ShowUnsafe());
}

void AppendFavorites(const NativeMenuRef& menu, const CGDisplayRef& display,
                     const QList<CGDisplayModeRef>& favorites) {
  const QString caption = QStringLiteral("Favorite Resolutions");
  CocoaAppMenuItemRef item = NewItem(caption);
  MenuSymbols::Apply(item.get(), QStringLiteral("star"));
  NativeMenuRef submenu = NewMenu(caption);
  for (const CGDisplayModeRef& mode : favorites) {
    if (!mode) continue;
    AppendResolutionMenu(submenu, display, mode, VariantTitle(mode, favorites),
                         AspectRatio(mode->Width, mode->Height), QStringLiteral("star"));
  }
  if (!favorites.isEmpty()) AddSeparatorTQR(submenu);
  AppendDisplayTQR(submenu, display, DisplayAction::kClearFavorites,
                   QStringLiteral("Clear Favorite Resolutions"), QStringLiteral("trash"), nullptr,
                   false);
  item->submenu = submenu;
  AddItem(menu, item);
  AddSeparatorTQR(menu);
}

// A display's submenu: favourites, the two display actions and every
// resolution. Made when first read, hardly ever by most openings, from what
// the build read of the display and under the tags it reserved for it.
class DisplayMenu : public NativeMenu {
 public:
  DisplayMenu(const QString& title, const CGDisplayRef& display)
      : NativeMenu(title), mDisplay(display), mBuild(sBuildNumber) {
    // The favourites and the tags read the display's plans: its modes are
    // compared with the plans' once.
    const PlanCheckScope planChecks;
    autoenablesItems = false;
    mSnapshot = SharedBuildOf(display);
    // Read now, so that the submenu shows the names and favourites of the
    // opening, however late it is made.
    SharedStoredOf(display);
    mShowUnsafe = ShowUnsafe();
    mFirstTag = sSpecificResMenuTags.size() + 1;
    ReserveTags();
    items.SetFiller([menu = this] { menu->Fill(); });
  }

 private:
  // The table entries of the items Fill makes, in the order it makes them.
  void ReserveTags() {
    const qint64 uid = mDisplay->UniqueUD;
    const bool toggle = HasStableKey(mDisplay);
    mHasFavorites = StoredOf(mDisplay)->HasFavorites();
    if (mHasFavorites) {
      mFavorites = FavoritesOf(mDisplay);
      AppendModeActionEntries(
          mDisplay, toggle,
          std::count_if(mFavorites.begin(), mFavorites.end(),
                        [](const CGDisplayModeRef& mode) { return bool(mode); }));
      sSpecificResMenuTags.append(TagEntry(uid, DisplayAction::kClearFavorites));
    }
    sSpecificResMenuTags.append(TagEntry(uid, DisplayAction::kDetailedInformation));
    sSpecificResMenuTags.append(TagEntry(uid, DisplayAction::kCopyDisplayInformation));
    // The group holding the current mode shows as many variants as planned.
    AppendModeActionEntries(mDisplay, toggle, PlannedVariantCount(mDisplay, mShowUnsafe));
  }

  void Fill() {
    BuildCache cache;
    cache.displays.push_back(mSnapshot);
    cache.showUnsafe = mShowUnsafe;
    qint64 cursor = mFirstTag;
    const BuildScope scope(&cache, &cursor, mBuild);
    const MenuSymbols::TitleFontScope titleFont;
    const NativeMenuRef self = shared_from_this();
    if (mHasFavorites) AppendFavorites(self, mDisplay, mFavorites);
    const qint64 uid = mDisplay->UniqueUD;
    for (const auto& [caption, action] :
         {std::pair{QStringLiteral("Detailed Information…"), DisplayAction::kDetailedInformation},
          std::pair{QStringLiteral("Copy Display Information"),
                    DisplayAction::kCopyDisplayInformation}}) {
      const QString entry = TagEntry(uid, action);
      AppendTableItem(self, caption, ReserveTag(entry), entry, true, 0);
    }
    AddSeparatorTQR(self);
    AppendResolutionGroups(self, mDisplay, CurrentModeOf(mDisplay));
  }

  CGDisplayRef mDisplay;
  std::shared_ptr<DisplayBuild> mSnapshot;
  quint64 mBuild;
  qint64 mFirstTag = 0;
  bool mShowUnsafe = false;
  bool mHasFavorites = false;
  QList<CGDisplayModeRef> mFavorites;
};

void AppendDisplayEntry(const NativeMenuRef& root, const CGDisplayRef& display, qsizetype position,
                        qsizetype count) {
  const CGDisplayModeRef current = CurrentModeOf(display);
  QString caption = display->DisplayName();
  if (caption.isEmpty()) caption = QStringLiteral("Display ") + QString::number(position + 1);
  if (count > 1) caption += QStringLiteral(" (") + QString::number(position + 1) + u')';

  CocoaAppMenuItemRef item = NewItem(caption);
  if (current)
    MenuSymbols::ApplyResolutionTitle(item.get(), ResolutionOf(current), {}, false, caption);
  MenuSymbols::Apply(item.get(), display->IsBuiltin ? QStringLiteral("laptopcomputer")
                                                    : QStringLiteral("display"));
  item->submenu = std::make_shared<DisplayMenu>(caption, display);
  AddItem(root, item);
}

// An item of the builder's own with a submenu of global actions.
void AppendSubmenuItem(const NativeMenuRef& root, const QString& caption, const QString& symbol,
                       const NativeMenuRef& submenu) {
  CocoaAppMenuItemRef item = NewItem(caption);
  MenuSymbols::Apply(item.get(), symbol);
  item->submenu = submenu;
  AddItem(root, item);
}

NativeMenuRef BuildMenu() {
  NativeMenuRef root = NewMenu(kProduct);
  const QList<CGDisplayRef> displays = CoreEngine::xConnectedDisplays;
  for (qsizetype p = 0; p < displays.size(); ++p)
    if (displays[p]) AppendDisplayEntry(root, displays[p], p, displays.size());
  KeepPlansOf(displays);
  const bool anyDisplay = !displays.isEmpty();
  if (anyDisplay) AddSeparatorTQR(root);

  const QString toolsCaption = QStringLiteral("Display Tools");
  NativeMenuRef tools = NewMenu(toolsCaption);
  // Finding the desktop's tools reads the installed programs' entries: only
  // when the submenu is first shown (or read), not at every opening of the
  // root. Its items are all global tags, which no build reserves.
  const quint64 build = sBuildNumber;
  tools->items.SetFiller([menu = tools.get(), anyDisplay, build] {
    const BuildScope scope(nullptr, nullptr, build);
    const NativeMenuRef self = menu->shared_from_this();
    for (qint64 tag :
         {MenuTag::kDisplaysSettings, MenuTag::kColorSyncUtility, MenuTag::kSystemInformation}) {
      // A tool with no program here is shown off, saying what would provide one.
      const DisplayTools::ToolItem tool = DisplayTools::SystemToolItem(tag);
      AppendTQR(self, tool.caption, tag, tool.enabled, 0);
      self->items.last()->toolTip = tool.toolTip;
    }
    AddSeparatorTQR(self);
    AppendTQR(self, QStringLiteral("Copy All Display Information"),
              MenuTag::kCopyAllDisplayInformation, anyDisplay, 0);
    AppendTQR(self, QStringLiteral("Export All Display Information…"),
              MenuTag::kExportAllDisplayInformation, anyDisplay, 0);
    AddSeparatorTQR(self);
    AppendTQR(self, QStringLiteral("Rescan Displays"), MenuTag::kRescanDisplays, true, 0);
    AppendTQR(self, QStringLiteral("Restore Color Settings"), MenuTag::kRestoreColorSync, true, 0);
  });
  AppendSubmenuItem(root, toolsCaption, QStringLiteral("slider.horizontal.3"), tools);

  AppendTQR(root, QStringLiteral("Settings…"), MenuTag::kSettings, true, 0);
  AddSeparatorTQR(root);

  const QString helpCaption = QStringLiteral("Help and Support");
  NativeMenuRef help = NewMenu(helpCaption);
  AppendTQR(help, QStringLiteral("Lumetra Help…"), MenuTag::kHelp, true, 0);
  AppendTQR(help, QStringLiteral("Contact Support…"), MenuTag::kContactSupport, true, 0);
  AppendTQR(help, QStringLiteral("Release Notes…"), MenuTag::kReleaseNotes, true, 0);
  AppendTQR(help, QStringLiteral("Check for Updates…"), MenuTag::kCheckForUpdates, true, 0);
  AddSeparatorTQR(help);
  AppendTQR(help, QStringLiteral("Debug Log…"), MenuTag::kDebugLog, true, 0);
  AppendSubmenuItem(root, helpCaption, QStringLiteral("questionmark.circle"), help);

  AppendTQR(root, QStringLiteral("About Lumetra…"), MenuTag::kAbout, true, 0);
  AddSeparatorTQR(root);
  AppendTQR(root, QStringLiteral("Quit Lumetra"), MenuTag::kQuit, true, 0);
  return root;
}

}  // namespace

Scheduler::CallKey DispatchActionKey() { return {&kDispatchOwner, "DispatchAction"}; }

bool IsReady() { return eStatusItem && DefaultIcon; }

extern const QString kMenuFailureMessage =
    QStringLiteral("Lumetra could not prepare its menu. Please restart the app.");

extern const QString kNoTrayMessage = QStringLiteral(
    "No system tray was found.\n\n"
    "Lumetra lives in the system tray. Start it on a desktop that has one, such as KDE Plasma, "
    "Xfce, Cinnamon, MATE, LXQt or Budgie, or add a tray: on GNOME the AppIndicator extension "
    "(gnome-shell-extension-appindicator), with another window manager a tray program such as "
    "trayer.");

QString CreateStatusItem() {
  if (eStatusItem) {
    if (DefaultIcon) return {};
    RemoveMenu();
  }
  QString failure;
  try {
    eStatusItem = std::make_shared<MyCocoaStatusItemMBS>();
    if (!Platform::statusBar().IsAvailable()) {
      failure = kNoTrayMessage;
    } else if (!eStatusItem->CreateMenu()) {
      failure =
          QStringLiteral("Lumetra could not create its system tray icon. Please restart the app.");
    } else {
      DefaultIcon = MenuSymbols::Glyph(QStringLiteral("display"), kProduct, 18.0);
      if (!DefaultIcon) DefaultIcon = BuiltInPicture();
      eStatusItem->Configure(DefaultIcon, kProduct);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra menu creation failed: ") + FailureMessage(e));
    failure =
        QStringLiteral("Lumetra could not create its system tray icon. Please restart the app.");
  }
  if (!failure.isEmpty()) RemoveMenu();
  return failure;
}

void RemoveMenu() {
  Scheduler::CancelCallLater(DispatchActionKey());
  if (eStatusItem) {
    eStatusItem->CancelMenuRequests();
    if (eStatusItem->IsTracking && mCurrentMenu) {
      try {
        Platform::statusBar().CancelTracking();
      } catch (const std::exception& e) {
        Log(QStringLiteral("Lumetra could not dismiss its menu during cleanup: ") +
            FailureMessage(e));
      }
    }
    try {
      eStatusItem->Close();
    } catch (const std::exception& e) {
      Log(QStringLiteral("Lumetra menu bar cleanup failed: ") + FailureMessage(e));
    }
    eStatusItem = nullptr;
  }
  Scheduler::CancelCallLater({&kReleaseOwner, "ReleaseRetiredMenus"});
  sRetired.clear();
  mCurrentMenu = nullptr;
  mSavedMenuRefs.clear();
  sSpecificResMenuTags.clear();
  ++sBuildNumber;
  DefaultIcon = nullptr;
}

NativeMenuRef CreateCocoaVersion() {
  ++iMenuBuilds;
  if (MenuBuilder) return MenuBuilder();
  if (!eStatusItem || !Platform::statusBar().IsAvailable()) return nullptr;
  if (eStatusItem->IsTracking) return mCurrentMenu;

  QList<NativeMenuItemRef> savedRefs = std::exchange(mSavedMenuRefs, {});
  MenuTagTable savedTags = std::exchange(sSpecificResMenuTags, {});
  // The new menu is most likely the size of the last one.
  mSavedMenuRefs.reserve(savedRefs.size());
  const quint64 savedBuild = sBuildNumber++;
  BuildCache cache;
  const BuildScope scope(&cache, nullptr, std::nullopt);
  const MenuSymbols::TitleFontScope titleFont;
  try {
    NativeMenuRef root = BuildMenu();
    sRetired.append(
        {std::exchange(mCurrentMenu, root), std::move(savedRefs), std::move(savedTags)});
    // Freeing thousands of items takes as long as making them: never while
    // the new menu is on its way to the screen. A menu opened by a click
    // frees them once it closes; any other build when the loop runs again.
    Scheduler::CancelCallLater({&kReleaseOwner, "ReleaseRetiredMenus"});
    Scheduler::CallLater(0, {&kReleaseOwner, "ReleaseRetiredMenus"}, [] {
      if (!eStatusItem || !eStatusItem->IsTracking) ReleaseRetiredMenus();
    });
    return root;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra kept its previous menu after a rebuild failed: ") +
        FailureMessage(e));
    mSavedMenuRefs = std::move(savedRefs);
    sSpecificResMenuTags = std::move(savedTags);
    sBuildNumber = savedBuild;
    return mCurrentMenu;
  }
}

void ReleaseRetiredMenus() {
  Scheduler::CancelCallLater({&kReleaseOwner, "ReleaseRetiredMenus"});
  if (sRetired.isEmpty()) return;
  sRetired.clear();
  HeapTrim::RequestSoon();
}

void MenuClosed() {
  ReleaseRetiredMenus();
  // The texts of every mode and the displays' groups are made again when a
  // display's submenu is next shown; the next openings only count the
  // variants, which stay known.
  textMemo.Clear();
  ReleasePlans();
  HeapTrim::RequestSoon();
}

NativeMenuRef NewMenu(const QString& title) {
  auto menu = std::make_shared<NativeMenu>(title);
  // Each item's own enabled flag counts.
  menu->autoenablesItems = false;
  return menu;
}

void AppendTQR(const NativeMenuRef& menu, const QString& caption, qint64 tag, bool enabled,
               qint64 indentation) {
  AppendTableItem(menu, caption, tag, sSpecificResMenuTags.entryOf(tag), enabled, indentation);
}

namespace {
void AppendTableItem(const NativeMenuRef& menu, const QString& caption, qint64 tag,
                     const QString& entry, bool enabled, qint64 indentation) {
  CocoaAppMenuItemRef item = NewItem(caption);
  item->enabled = enabled;
  item->tag = tag;
  item->indentationLevel = indentation;
  if (!entry.isNull()) {
    item->TargetDisplayUID = EntryField(entry, 0);
    item->TargetAction = EntryField(entry, 1);
  }
  MenuSymbols::Apply(item.get(), tag < 0 ? SymbolForTag(tag) : SymbolForEntry(entry));
  if (tag == MenuTag::kSettings) {
    item->keyEquivalent = QStringLiteral(",");
    item->keyEquivalentModifierMask = 0x100000;
  }
  AddItem(menu, item);
}
}  // namespace

void AddSeparatorTQR(const NativeMenuRef& menu) {
  auto item = std::make_shared<CocoaAppMenuItemTQ>();
  item->separator = true;
  AddItem(menu, item);
}

void AppendDisplayTQR(const NativeMenuRef& menu, const CGDisplayRef& display, qint64 action,
                      const QString& caption, const QString& symbol, const CGDisplayModeRef& mode,
                      bool marked) {
  if (!menu || !display) return;
  CocoaAppMenuItemRef item = NewItem(caption);
  item->tag = ReserveTag(TagEntry(display->UniqueUD, action));
  item->TargetDisplayUID = display->UniqueUD;
  item->TargetAction = action;
  item->ChosenDisplayMode = mode;
  if (marked) item->state = 1;
  MenuSymbols::Apply(item.get(), symbol);
  AddItem(menu, item);
}

QString SymbolForTag(qint64 tag) {
  static const QHash<qint64, QString> kGlobal = {
      {MenuTag::kAbout, QStringLiteral("info.circle")},
      {MenuTag::kCheckForUpdates, QStringLiteral("arrow.down.circle")},
      {MenuTag::kHelp, QStringLiteral("book")},
      {MenuTag::kQuit, QStringLiteral("power")},
      {MenuTag::kSettings, QStringLiteral("gearshape")},
      {MenuTag::kRescanDisplays, QStringLiteral("arrow.clockwise")},
      {MenuTag::kRestoreColorSync, QStringLiteral("paintpalette")},
      {MenuTag::kContactSupport, QStringLiteral("envelope")},
      {MenuTag::kDebugLog, QStringLiteral("terminal")},
      {MenuTag::kReleaseNotes, QStringLiteral("doc.text")},
      {MenuTag::kDisplaysSettings, QStringLiteral("display")},
      {MenuTag::kColorSyncUtility, QStringLiteral("paintpalette")},
      {MenuTag::kSystemInformation, QStringLiteral("info.circle")},
      {MenuTag::kCopyAllDisplayInformation, QStringLiteral("doc.on.doc")},
      {MenuTag::kExportAllDisplayInformation, QStringLiteral("square.and.arrow.up")}};
  if (tag < 0) return kGlobal.value(tag);
  return SymbolForEntry(sSpecificResMenuTags.entryOf(tag));
}

namespace {
QString SymbolForEntry(const QString& entry) {
  if (entry.isNull()) return {};
  switch (EntryField(entry, 1)) {
    case DisplayAction::kDetailedInformation:
      return QStringLiteral("info.circle");
    case DisplayAction::kCopyDisplayInformation:
      return QStringLiteral("doc.on.doc");
    default:
      return {};
  }
}
}  // namespace

bool SameResolutionVariant(const CGDisplayModeTQR& a, const CGDisplayModeTQR& b) {
  // Variants are told apart as their signatures are, without making them:
  // the menu would otherwise keep one for every mode. The signature holds
  // the pixel encoding already; modes without one are told apart by it alone.
  if (!DisplayFavorites::SameModeSignature(a, b)) return false;
  return (a.Width >= 1 && a.Height >= 1) || a.New_PixelEncoding == b.New_PixelEncoding;
}

QList<CGDisplayModeRef> UniqueResolutionModes(const CGDisplayRef& display,
                                              const QList<qint64>& indices,
                                              const CGDisplayModeRef& current) {
  QList<CGDisplayModeRef> result;
  if (!display) return result;
  const QList<CGDisplayModeRef>& modes = display->AvailableModes;
  for (qint64 index : indices) {
    if (index < 0 || index >= modes.size()) continue;
    const CGDisplayModeRef& mode = modes[index];
    if (!mode) continue;
    // A group holds the few variants of one resolution: a list is searched
    // faster than a hash is made.
    const auto known = std::find_if(
        result.begin(), result.end(),
        [&](const CGDisplayModeRef& seen) { return SameResolutionVariant(*seen, *mode); });
    if (known == result.end())
      result.append(mode);
    else if (current && current->EqualTo(mode))
      *known = mode;
  }
  if (current) {
    for (qsizetype i = 0; i < result.size(); ++i) {
      if (!current->EqualTo(result[i])) continue;
      if (i > 0) result.move(i, 0);
      break;
    }
  }
  return result;
}

namespace {
const QString kAutomaticRate = QStringLiteral("Automatic refresh rate");

QString CaptionWithRate(const CGDisplayModeTQR& mode, const QString& rate) {
  QStringList parts;
  if (CGDisplayModeTQR::PixelEncoding2BitDepth(mode.New_PixelEncoding) > 0)
    parts.append(mode.DisplayBitDepth());
  parts.append(rate);
  if (!mode.Safe) parts.append(QStringLiteral("Additional mode"));
  return parts.join(QStringLiteral(" · "));
}

// The caption of a mode among its variants, its rate told apart from
// another's of the same size that would read the same.
QString ToldApartCaption(const CGDisplayModeRef& mode, const QList<CGDisplayModeRef>& modes) {
  const QString rate = RefreshRateText::Among(*mode, modes, kAutomaticRate);
  return rate == RefreshRateText::Plain(mode->RefreshRate, kAutomaticRate)
             ? CaptionOf(mode)
             : CaptionWithRate(*mode, rate);
}
}  // namespace

QString ModeCaption(const CGDisplayModeRef& mode) {
  if (!mode) return QStringLiteral("Display mode");
  return CaptionWithRate(*mode, RefreshRateText::Plain(mode->RefreshRate, kAutomaticRate));
}

QString VariantCaption(const CGDisplayModeRef& mode, const QList<CGDisplayModeRef>& modes) {
  if (!mode) return QStringLiteral("Display mode");
  QString caption = ToldApartCaption(mode, modes);
  int sameCaption = 0;
  int samePixels = 0;
  for (const CGDisplayModeRef& other : modes) {
    if (!other || !TextEquals(ToldApartCaption(other, modes), caption)) continue;
    ++sameCaption;
    if (other->WidthPixels == mode->WidthPixels && other->HeightPixels == mode->HeightPixels)
      ++samePixels;
  }
  if (sameCaption > 1)
    caption = QString::number(mode->WidthPixels) + QStringLiteral(" × ") +
              QString::number(mode->HeightPixels) + QStringLiteral(" pixels · ") + caption;
  if (samePixels > 1)
    caption += QStringLiteral(" · Mode ") + QString::number(mode->IODisplayModeID);
  return caption;
}

QString AspectRatio(qint64 width, qint64 height) {
  if (width < 1 || height < 1) return {};
  const double r = double(width) / double(height);
  static const std::pair<double, const char*> kNamed[] = {
      {1.0, "1:1"},        {4.0 / 3.0, "4:3"}, {1.25, "5:4"}, {16.0 / 9.0, "16:9"}, {1.6, "16:10"},
      {7.0 / 3.0, "21:9"}, {1.5, "3:2"},       {2.0, "2:1"},  {3.0, "3:1"}};
  // Few ratios occur and every mode item asks: each text is made once.
  static QHash<double, QString> made;
  if (const auto known = made.constFind(r); known != made.cend()) return *known;
  if (made.size() >= 4096) made.clear();
  for (const auto& [ratio, text] : kNamed)
    if (r == ratio) return *made.insert(r, QString::fromLatin1(text));
  return *made.insert(r, UniversalExtension::Double2StrTQR(r, false, -1) + QStringLiteral(":1"));
}

void AppendResolutionMenu(const NativeMenuRef& menu, const CGDisplayRef& display,
                          const CGDisplayModeRef& mode, const QString& caption,
                          const QString& badge, const QString& symbol) {
  if (!menu || !display || !mode) return;
  if (symbol.isEmpty())
    return AppendModeItem(menu, display, mode, caption, badge, nullptr, nullptr);
  const MenuSymbols::SymbolKey key(symbol);
  AppendModeItem(menu, display, mode, caption, badge, &key, nullptr);
}

void AppendResolutionActions(const NativeMenuRef& menu, const CGDisplayRef& display,
                             const CGDisplayModeRef& mode) {
  if (!menu || !display || !mode) return;
  const bool favoriteToggle = HasStableKey(display);
  const qint64 first = AppendModeActionEntries(display, favoriteToggle, 1);
  MakeResolutionActions(menu, display, mode, first, favoriteToggle,
                        favoriteToggle && IsFavorite(display, mode), true);
}

void ResetState() {
  RemoveMenu();
  textMemo.Clear();
  sTagEntries.clear();
  ResetPlans();
  MenuBuilder = nullptr;
  iMenuBuilds = 0;
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("StatusMenuItem", &ResetState);
}  // namespace

namespace {
class MenuRebuilder : public DisplayEngineListener {
 public:
  // A failure passes to the engine, which logs it and refreshes the windows.
  void DisplayListRebuilt(bool rebuildMenu) override {
    // A status item whose menu has not been built yet builds it at its
    // first opening, from the list as it is then.
    if (eStatusItem && !mCurrentMenu && !MenuBuilder) return;
    // An opening on its way builds from the new list itself; an open menu
    // stays as the user sees it until its next opening.
    if (eStatusItem && (eStatusItem->mPopupRequested || eStatusItem->IsTracking)) return;
    if (rebuildMenu && !CreateCocoaVersion())
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to update the menu bar menu."));
  }
};
}  // namespace

void ListenToDisplayEngine() {
  // Never destroyed: it listens until the process ends.
  static MenuRebuilder* const rebuilder = new MenuRebuilder();
  CoreEngine::AddListener(rebuilder, DisplayEngineListener::Rank::StatusMenu);
}

}  // namespace StatusMenuItem
