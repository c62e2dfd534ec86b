#pragma once
// Controls laid out at design positions that keep their distance to the
// edges they are locked to while their container is resized: locked left and
// right they stretch, right only they move; the same for top and bottom.

#include <QList>
#include <QRect>
#include <QResizeEvent>
#include <QSize>
#include <QWidget>

class EdgeLocks {
 public:
  enum Lock { L = 1, T = 2, R = 4, B = 8 };

  explicit EdgeLocks(QSize design) : mDesign(design) {}

  // The control must already have its parent.
  void Add(QWidget* control, const QRect& design, int locks) {
    control->setGeometry(design);
    mPlaced.append({control, design, locks});
  }
  // A control whose designed width changed after it was added.
  void SetDesignWidth(const QWidget* control, int width) {
    for (Placed& placed : mPlaced)
      if (placed.control == control) placed.design.setWidth(width);
  }
  void Apply(QSize size) const {
    const QSize grown = size - mDesign;
    for (const Placed& placed : mPlaced)
      placed.control->setGeometry(Follow(placed.design, placed.locks, grown));
  }
  // The controls' places now, once fitted to their text, are the design for
  // a container of the given size.
  void Adopt(QSize size) {
    mDesign = size;
    for (Placed& placed : mPlaced) placed.design = placed.control->geometry();
  }
  // Where a control designed at `design` goes once its container has grown
  // by `grown` (negative when it shrank).
  static QRect Follow(QRect design, int locks, QSize grown) {
    if ((locks & L) && (locks & R))
      design.setWidth(design.width() + grown.width());
    else if (locks & R)
      design.translate(grown.width(), 0);
    if ((locks & T) && (locks & B))
      design.setHeight(design.height() + grown.height());
    else if (locks & B)
      design.translate(0, grown.height());
    return design;
  }

 private:
  struct Placed {
    QWidget* control;
    QRect design;
    int locks;
  };
  QSize mDesign;
  QList<Placed> mPlaced;
};

// A container that places its controls itself whenever it is resized. Text
// fitting moves and grows them first and then hands it the size it will
// have, so that its next placing keeps what the fitting did.
class PlacesItsControls {
 public:
  virtual ~PlacesItsControls() = default;
  virtual void AdoptFittedPlaces(QSize size) = 0;
};

// A page whose controls follow its size by their edge locks.
class LockedPage : public QWidget, public PlacesItsControls {
 public:
  explicit LockedPage(QSize design, QWidget* parent = nullptr) : QWidget(parent), mLocks(design) {}
  // Puts the control on the page at its design place.
  void Place(QWidget* control, const QRect& design, int locks) {
    control->setParent(this);
    mLocks.Add(control, design, locks);
  }
  void AdoptFittedPlaces(QSize size) override { mLocks.Adopt(size); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    mLocks.Apply(size());
  }

 private:
  EdgeLocks mLocks;
};
