#pragma once
// The resolution groups of a display's modes in menu order, and the variants
// and titles each shows when the current mode is not among them. Made once
// per mode list and kept while the menu is open, for the display submenus
// made late; between openings only how many variants each lists is kept,
// which every build reserves tags for. Main thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "display/CGDisplayTQR.h"
#include "statusmenu/MenuSymbols.h"

namespace DisplayFavorites {
class Lookup;
}

namespace StatusMenuItem {

struct PlannedGroup {
  // The resolution text the members share.
  QString text;
  // Indices into the display's AvailableModes, in list order.
  QList<qint64> members;
  // With no current mode among the members: the distinct variants and the
  // first one's aspect ratio.
  QList<CGDisplayModeRef> variants;
  QString aspect;

  // A title an earlier build made, with the custom name it leads with: the
  // next build takes it as it is unless the name has changed.
  struct TitleSlot {
    QString prefix;
    MenuSymbols::ResolutionTitleRef title;
  };
  // The group item's title, or its one variant's; then each variant's.
  mutable TitleSlot groupTitle;
  mutable std::vector<TitleSlot> variantTitles;
};

struct ResolutionPlan {
  QList<PlannedGroup> groups;
};

// While one lives, each display's modes are compared with those its plans
// were made from only once, however often its plans are read: the reads of
// one build share the check. Without one, every read checks.
class PlanCheckScope {
 public:
  PlanCheckScope();
  ~PlanCheckScope();
  PlanCheckScope(const PlanCheckScope&) = delete;
  PlanCheckScope& operator=(const PlanCheckScope&) = delete;
};

// The display's groups with or without its unsafe modes, remade when its
// mode list or a field of any mode the groups read has changed, or after
// ReleasePlans. Until then it stays where it is, whatever plans of other
// displays are read meanwhile.
const ResolutionPlan& PlanOf(const CGDisplayRef& display, bool showUnsafe);
// How many variants the display's plan lists in all: what a build reserves
// tags for. Kept, with the check of the modes, when the plans are let go.
qsizetype PlannedVariantCount(const CGDisplayRef& display, bool showUnsafe);
// Lets every display's groups go while no menu needs them: a submenu that is
// shown makes its display's again.
void ReleasePlans();
// The indices (ascending) of the display's modes whose signature with the
// case folded is `folded`, as the favourites are stored: the few favourites
// are found without reading every mode. What finds them is kept and remade
// with the plans.
QList<qint64> ModesBySignature(const CGDisplayRef& display, const QString& folded);
// The favourite modes the display offers now, as DisplayFavorites::
// AvailableModes lists them from `stored`, `current` and "ShowUnsafe". Kept
// with the plans while the same lookup, a current mode with the same fields
// and the same "ShowUnsafe" are given: a lookup is never changed once made.
QList<CGDisplayModeRef> FavoriteModesOf(const CGDisplayRef& display,
                                        const std::shared_ptr<DisplayFavorites::Lookup>& stored,
                                        const CGDisplayModeRef& current, bool showUnsafe);
// Forgets the plans of displays not in the list.
void KeepPlansOf(const QList<CGDisplayRef>& displays);
void ResetPlans();

}  // namespace StatusMenuItem
