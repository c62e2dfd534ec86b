#pragma once
// What an icon engine drew, by size in pixels and look, kept for every later
// asking: a menu asks again at every opening.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <functional>

class KeptPictures {
 public:
  // Draws one look at a size in pixels; nothing for a look it leaves to the
  // style.
  using Draw = std::function<QPixmap(const QSize& pixels, QIcon::Mode mode)>;

  // The picture of `pixels` in `mode`, drawn once. A look `draw` leaves is
  // the style's form of the normal picture, as for any plain icon.
  QPixmap Get(const QSize& pixels, QIcon::Mode mode, QIcon::State state, const Draw& draw);

 private:
  struct Drawn {
    QSize pixels;
    QIcon::Mode mode;
    QPixmap picture;
  };
  QList<Drawn> mDrawn;
};
