#pragma once
// Controls laid out at design positions that keep their distance to the
// edges they are locked to while their container is resized: locked left and
// right they stretch, right only they move; the same for top and bottom.

#include <QLabel>
#include <QList>
#include <QRect>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

class EdgeLocks {
 public:
  enum Lock { L = 1, T = 2, R = 4, B = 8 };

  explicit EdgeLocks(QSize design) : mDesign(design) {}

  // The control must already have its parent. A label in a font of its own
  // goes into a box of the design size that lays it out vertically centred,
  // so it gets the height its font needs.
  void Add(QWidget* control, const QRect& design, int locks) {
    auto* label = qobject_cast<QLabel*>(control);
    if (label && label->testAttribute(Qt::WA_SetFont)) {
      auto* box = new QWidget(control->parentWidget());
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(label, 0, Qt::AlignVCenter);
      control = box;
    }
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
