/*
 * Looks a picture up by size and mode and draws it on a miss; an empty result is not kept, so it
 * is tried again.
 */
#include "platform/menus/KeptPictures.h"

QPixmap KeptPictures::Get(const QSize& pixels, QIcon::Mode mode, QIcon::State state,
                          const Draw& draw) {
  for (const Drawn& drawn : mDrawn)
    if (drawn.pixels == pixels && drawn.mode == mode) return drawn.picture;
  QPixmap picture = draw(pixels, mode);
  // The mode test ends the recursion, as a missing normal picture has no fallback.
  if (picture.isNull() && mode != QIcon::Normal) {
    const QPixmap normal = Get(pixels, QIcon::Normal, state, draw);
    if (normal.isNull()) return {};
    picture = QIcon(normal).pixmap(normal.size(), mode, state);
  }
  if (picture.isNull()) return {};
  mDrawn.append({pixels, mode, picture});
  return picture;
}
