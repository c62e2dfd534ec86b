#pragma once
// Symbol images for menus and buttons, by symbol name: loaded once per name,
// description and size and kept for the run, with one fallback step to a
// simpler symbol; tinted two-resolution pictures for toolbar buttons; and the
// titles of resolution items with their drawn badges. Main thread only.
//
// Nothing raises out of here except steps of ApplyResolutionTitle before the
// styled title: every failure is one debug-log line and a null result or an
// unchanged item.

#include <QPixmap>
#include <QString>
#include <memory>

#include "app/PictureTQR.h"
#include "platform/menus/MenuServices.h"

class QAction;

namespace MenuSymbols {

// The template image of the symbol, its longer side `pointSize` points (at
// least 1); null for an empty name or a symbol that neither it nor its
// fallback can give. Callers share the cached image: change a copy.
NativeImageRef Glyph(const QString& name, const QString& description, double pointSize);
// Gives a status-menu item the 16-point symbol; an item keeps its image
// when there is none.
void Apply(NativeMenuItem* item, const QString& name);

// A symbol name with its place in the menu-symbol cache found once, for
// items made by the hundred: applying it looks nothing up by text.
class SymbolKey {
 public:
  explicit SymbolKey(const QString& name);
  const QString& name() const { return mName; }
  int slot() const { return mSlot; }

 private:
  QString mName;
  int mSlot = -1;
};
// The same as Apply by name.
void Apply(NativeMenuItem* item, const SymbolKey& symbol);
// The same for an item of the application's menu bar.
void ApplyDesktop(QAction* item, const QString& name);
// The symbol in the label colour of the moment, not a template; null when
// there is none.
QPixmap PictureIcon(const QString& name, double pointSize);
// The tinted symbol at the point size (1x) and twice it (2x); null unless
// both can be made.
PictureTQRRef PictureAsset(const QString& name, double pointSize);

// The simpler symbol tried when the system has none of that name; empty when
// there is none.
QString FallbackSymbolName(const QString& name);
// Asks the system to show the item's image where the system hides menu
// images unless asked.
void PreferVisibleMenuImage(NativeMenuItem* item);

// Sets the item's plain title and a styled one in the menu font (bold on
// request) in which "Retina" and the badge text are drawn badges. The
// custom name `prefix` leads, joined by " · ". The tool tip is removed.
void ApplyResolutionTitle(NativeMenuItem* item, const QString& resolution, const QString& badgeText,
                          bool bold, const QString& prefix);

// The texts of one resolution title, made once and shared by every item
// that shows it. A menu build keeps the handle with its plan, so that the
// next build finds the title without looking its three texts up.
struct ResolutionTitle;
using ResolutionTitleRef = std::shared_ptr<ResolutionTitle>;
ResolutionTitleRef ResolutionTitleOf(const QString& resolution, const QString& badgeText,
                                     const QString& prefix);
// The same as ApplyResolutionTitle with the three texts of the handle.
void ApplyResolutionTitle(NativeMenuItem* item, const ResolutionTitleRef& title, bool bold);

// While one lives, the menu font is asked for once and used for every
// title: a build titles hundreds of items in one go on the main thread.
class TitleFontScope {
 public:
  TitleFontScope();
  ~TitleFontScope();
  TitleFontScope(const TitleFontScope&) = delete;
  TitleFontScope& operator=(const TitleFontScope&) = delete;

 private:
  bool mOwner;
};
// The grey rounded badge with the text in white, 16 points high; the same
// image for the same text for the rest of the run. Null for the empty text
// or when it cannot be drawn.
NativeImageRef TextBadge(const QString& text);

// Forgets the symbol and badge caches and the system check (for tests).
void ResetState();

}  // namespace MenuSymbols
