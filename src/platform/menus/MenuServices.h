#pragma once
// The system's menu services: symbol images by name, images made from
// pictures, tinting, fonts and styled titles, and the native items of menus.
// The status menu is a model first: its items keep their plain and styled
// titles here, and the widgets that show a menu only render them.
//
// Every call is made on the main thread. Any call may raise; the callers say
// where a failure is caught.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;

// An image for menus and buttons, shown at `size` points. A template image is
// drawn in the colour of the text around it; a tinted one in `tint`.
class NativeImage {
 public:
  QString symbolName;  // the symbol shown; empty for a picture
  QIcon icon;          // a scalable drawing (symbols)
  QImage picture;      // or a picture drawn by the program (badges)
  QSizeF size;         // in points
  bool isTemplate = false;
  QString accessibilityDescription;
  QColor tint;  // invalid: the drawing's own colours

  // The image drawn into `pixels`, tinted when a tint is set; a null image
  // when there is nothing to draw.
  QImage Render(const QSize& pixels) const;
  // An icon of this image that draws it only when shown, at the size shown,
  // and keeps what it drew. Unless tinted, a template image is drawn in
  // `normal`, and in `active` for the highlighted look. A null icon when there
  // is nothing to draw.
  QIcon DeferredIcon(const QColor& normal, const QColor& active) const;
};
using NativeImageRef = std::shared_ptr<NativeImage>;

// The attributes of a run of styled text; unset ones are absent.
struct TextAttributes {
  std::optional<QFont> font;
  NativeImageRef attachment;  // the run's character stands for this image
  std::optional<double> baselineOffset;
};

// A title made of runs of text with their attributes.
class StyledText {
 public:
  struct Run {
    QString text;
    TextAttributes attributes;
  };
  QList<Run> runs;

  void Append(const StyledText& other) { runs += other.runs; }
  QString PlainText() const;
};
using StyledTextRef = std::shared_ptr<StyledText>;

class NativeMenu;
using NativeMenuRef = std::shared_ptr<NativeMenu>;

// One item of a menu. The menu shows the styled title when there is one,
// else the plain title.
class NativeMenuItem {
 public:
  virtual ~NativeMenuItem() = default;

  QString title;
  StyledTextRef attributedTitle;
  NativeImageRef image;
  QString toolTip;
  qint64 preferredImageVisibility = 0;
  bool enabled = true;
  qint64 tag = 0;
  int state = 0;  // 1: checked
  NativeMenuRef submenu;
  QString keyEquivalent;
  // A line between groups of items; nothing else of the item counts.
  bool separator = false;
  // Set on a handle over an item of the application's menu bar: every
  // change is passed on to it.
  QPointer<QAction> action;
};
using NativeMenuItemRef = std::shared_ptr<NativeMenuItem>;

// The items of a menu, which may be made only when they are first read: a
// submenu the user may never open need not be filled. Reading them in any
// way fills them first; the filler runs once.
class NativeMenuItems {
 public:
  using List = QList<NativeMenuItemRef>;
  using Filler = std::function<void()>;

  NativeMenuItems() = default;
  NativeMenuItems& operator=(List items) {
    mFiller = nullptr;
    mItems = std::move(items);
    return *this;
  }
  NativeMenuItems& operator=(std::initializer_list<NativeMenuItemRef> items) {
    return *this = List(items);
  }
  NativeMenuItems(const NativeMenuItems&) = delete;
  NativeMenuItems& operator=(const NativeMenuItems&) = delete;

  // Runs before the items are first read; it adds them.
  void SetFiller(Filler filler) { mFiller = std::move(filler); }
  bool IsFilled() const { return !mFiller; }

  const List& list() const {
    if (mFiller) std::exchange(mFiller, nullptr)();
    return mItems;
  }
  operator const List&() const { return list(); }
  List::const_iterator begin() const { return list().cbegin(); }
  List::const_iterator end() const { return list().cend(); }
  qsizetype size() const { return list().size(); }
  bool isEmpty() const { return list().isEmpty(); }
  const NativeMenuItemRef& operator[](qsizetype i) const { return list()[i]; }
  const NativeMenuItemRef& first() const { return list().first(); }
  const NativeMenuItemRef& last() const { return list().last(); }
  List mid(qsizetype from, qsizetype length = -1) const { return list().mid(from, length); }
  bool contains(const NativeMenuItemRef& item) const { return list().contains(item); }
  friend bool operator==(const List& a, const NativeMenuItems& b) { return a == b.list(); }

  void append(NativeMenuItemRef item) {
    list();
    mItems.append(std::move(item));
  }
  void reserve(qsizetype size) { mItems.reserve(size); }

 private:
  mutable Filler mFiller;
  mutable List mItems;
};

class NativeMenu : public std::enable_shared_from_this<NativeMenu> {
 public:
  explicit NativeMenu(QString title = {}) : title(std::move(title)) {}
  QString title;
  bool autoenablesItems = true;
  NativeMenuItems items;
  void AddItem(NativeMenuItemRef item) { items.append(std::move(item)); }
};

class MenuServices {
 public:
  virtual ~MenuServices() = default;

  // The symbol of that name, at its natural size; null when the system has
  // no such symbol. Every call gives a new image object.
  virtual NativeImageRef SymbolImage(const QString& name, const QString& description) = 0;
  // A copy of a symbol image configured for a point size and weight; null
  // when none can be made.
  virtual NativeImageRef ConfiguredCopy(const NativeImageRef& image, double pointSize,
                                        double weight);
  // The colour of labels in the current appearance.
  virtual QColor LabelColour() = 0;
  // A copy drawn in the colour; null when none can be made.
  virtual NativeImageRef TintedCopy(const NativeImageRef& image, const QColor& colour);
  // The image as a picture with alpha channel, one pixel per point.
  virtual QImage PictureFrom(const NativeImageRef& image);
  // An image showing the picture, one point per pixel.
  virtual NativeImageRef ImageFromPicture(const QImage& picture);

  // The menu font at a size (0: the standard size); none when there is none.
  virtual std::optional<QFont> MenuFont(double size) = 0;
  virtual QFont BoldFont(const QFont& font);
  // Styled text of one run; null when it cannot be made.
  virtual StyledTextRef NewStyledText(const QString& text, const TextAttributes& attributes);

  // The major version number of the running system.
  virtual int SystemMajorVersion() = 0;

  // A handle over an item of the application's menu bar.
  virtual NativeMenuItemRef ItemForAction(QAction* action);
  virtual void SetItemImage(NativeMenuItem& item, const NativeImageRef& image);
  virtual void SetItemTitle(NativeMenuItem& item, const QString& title);
  virtual void SetItemAttributedTitle(NativeMenuItem& item, const StyledTextRef& title);
  // The empty text removes the tool tip.
  virtual void SetItemToolTip(NativeMenuItem& item, const QString& toolTip);
  virtual void SetItemPreferredImageVisibility(NativeMenuItem& item, qint64 visibility);
};

namespace Platform {
// The simulated backend until start-up installs the real one.
MenuServices& menuServices();
void SetMenuServices(std::unique_ptr<MenuServices> services);
}  // namespace Platform
