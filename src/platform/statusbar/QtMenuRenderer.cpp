#include "platform/statusbar/QtMenuRenderer.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <cmath>
#include <unordered_map>

#include "platform/appearance/MenuArrows.h"

namespace QtMenuRenderer {
namespace {

// Space between the text of a row and its first badge, and between badges.
constexpr int kBadgeGap = 8;

struct StyledRow {
  QString text;  // the action text of what the row shows before its badges
  QList<NativeImageRef> badges;
  int badgesWidth = 0;
  // Each badge as last drawn, kept for the next paint of the row (hover
  // repaints it) unless the size in pixels has changed.
  mutable QList<QImage> drawn;
};

// Draws the badges of styled rows; everything else is the platform style's.
// Rows are found by their action text, the one thing Qt hands the style both
// when sizing and when drawing a row.
class StyledMenuStyle : public LastingArrowsStyle {
 public:
  QHash<QString, StyledRow> rows;

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item) return result;
    auto row = rows.constFind(item->text);
    if (row != rows.cend() && row->badgesWidth > 0) result.rwidth() += row->badgesWidth + kBadgeGap;
    return result;
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    auto row = item && element == CE_MenuItem ? rows.constFind(item->text) : rows.cend();
    if (row == rows.cend()) return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionMenuItem copy(*item);
    copy.text = row->text;
    QProxyStyle::drawControl(element, &copy, painter, widget);
    // Badges sit right-aligned, clear of a submenu's arrow.
    const QRect rect = item->rect;
    const int arrow =
        item->menuItemType == QStyleOptionMenuItem::SubMenu ? rect.height() : kBadgeGap;
    int x = rect.right() - arrow - row->badgesWidth;
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    row->drawn.resize(row->badges.size());
    for (qsizetype i = 0; i < row->badges.size(); ++i) {
      const QSizeF points = row->badges[i]->size;
      const QRectF target(x, rect.top() + (rect.height() - points.height()) / 2.0, points.width(),
                          points.height());
      const QSize pixels = (points * ratio).toSize();
      QImage& picture = row->drawn[i];
      if (picture.size() != pixels) picture = row->badges[i]->Render(pixels);
      painter->drawImage(target, picture);
      x += int(std::ceil(points.width())) + kBadgeGap;
    }
  }
};

struct Context {
  ChosenHandler chosen;
  StyledMenuStyle* style = nullptr;
};
using ContextRef = std::shared_ptr<Context>;

// A template image is drawn in the colour of the text around it, normal and
// highlighted; icons, with what they have drawn, are kept per image for the
// life of the image.
QIcon IconFor(const NativeImageRef& image, const QPalette& palette) {
  struct Entry {
    std::weak_ptr<NativeImage> image;
    QRgb normal = 0, selected = 0;
    QIcon icon;
  };
  static std::unordered_map<const NativeImage*, Entry> cache;
  const QRgb normal = palette.color(QPalette::Text).rgba();
  const QRgb selected = palette.color(QPalette::HighlightedText).rgba();
  auto found = cache.find(image.get());
  if (found != cache.end() && found->second.image.lock() == image &&
      found->second.normal == normal && found->second.selected == selected)
    return found->second.icon;

  const QIcon icon = image->DeferredIcon(QColor::fromRgba(normal), QColor::fromRgba(selected));
  if (cache.size() > 512)
    std::erase_if(cache, [](const auto& e) { return e.second.image.expired(); });
  cache[image.get()] = {image, normal, selected, icon};
  return icon;
}

// What the styled title shows: its text runs, and its badges drawn apart.
void RegisterStyledRow(Context& context, const QString& actionText, const StyledText& styled) {
  StyledRow row;
  QString text;
  for (const StyledText::Run& run : styled.runs) {
    if (run.attributes.attachment) {
      row.badges.append(run.attributes.attachment);
      row.badgesWidth += int(std::ceil(run.attributes.attachment->size.width()));
    } else {
      text += run.text;
    }
  }
  if (row.badges.isEmpty()) return;
  row.badgesWidth += kBadgeGap * (row.badges.size() - 1);
  row.text = ActionText(text.trimmed());
  context.style->rows.insert(actionText, row);
}

bool IsBold(const StyledText& styled) {
  for (const StyledText::Run& run : styled.runs)
    if (run.attributes.font && run.attributes.font->bold()) return true;
  return false;
}

// Qt opens a submenu on the right of its row where it fits, also when that
// row's menu opened on the left of its own parent: a third level would then
// cover the first. A submenu goes on the side its parent menu took while
// there is room there, where Qt would put it on that side; Qt's own choice
// stands otherwise. Placed as it shows, after Qt has chosen and before the
// menu is mapped.
class ParentsSide : public QObject {
 public:
  explicit ParentsSide(QMenu* menu) : QObject(menu), mMenu(menu) { menu->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == mMenu && event->type() == QEvent::Show) Place();
    return false;
  }

 private:
  void Place() const {
    auto* parent = qobject_cast<QMenu*>(mMenu->parentWidget());
    auto* grandparent = parent ? qobject_cast<QMenu*>(parent->parentWidget()) : nullptr;
    if (!grandparent || !grandparent->isVisible() || !parent->screen()) return;
    const bool leftward = parent->geometry().center().x() < grandparent->geometry().center().x();
    const QRect shown = mMenu->geometry();
    if ((shown.center().x() < parent->geometry().center().x()) == leftward) return;
    QRect row = parent->actionGeometry(mMenu->menuAction());
    row.moveTopLeft(parent->mapToGlobal(row.topLeft()));
    const int overlap = parent->style()->pixelMetric(QStyle::PM_SubMenuOverlap, nullptr, parent);
    const int x = leftward ? row.left() - shown.width() : row.right() + 1 + overlap;
    const QRect area = parent->screen()->availableGeometry();
    if (x < area.left() || x + shown.width() - 1 > area.right()) return;
    mMenu->move(x, shown.y());
  }

  QMenu* mMenu;
};

QMenu* NewMenu(QWidget* parent, const ContextRef& context) {
  auto* menu = new QMenu(parent);
  menu->setStyle(context->style);
  if (qobject_cast<QMenu*>(parent)) new ParentsSide(menu);
  return menu;
}

void Fill(QMenu* target, const NativeMenuRef& model, const ContextRef& context, bool deep);

QAction* ActionFor(QMenu* target, const NativeMenuItemRef& item, const ContextRef& context,
                   bool deep) {
  QAction* action = nullptr;
  if (item->submenu) {
    QMenu* sub = NewMenu(target, context);
    action = sub->menuAction();
    if (deep) {
      Fill(sub, item->submenu, context, true);
    } else {
      std::weak_ptr<NativeMenu> weak = item->submenu;
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, weak, context] {
        NativeMenuRef model = weak.lock();
        if (model && sub->actions().isEmpty()) Fill(sub, model, context, false);
      });
    }
  } else {
    action = new QAction(target);
    std::weak_ptr<NativeMenuItem> weak = item;
    QObject::connect(action, &QAction::triggered, target, [weak, context] {
      if (NativeMenuItemRef chosen = weak.lock(); chosen && context->chosen)
        context->chosen(chosen);
    });
  }
  const QString text = ActionText(item->title);
  action->setText(text);
  action->setEnabled(item->enabled);
  if (!item->toolTip.isEmpty()) {
    action->setToolTip(item->toolTip);
    target->setToolTipsVisible(true);
  }
  if (item->state == 1) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  if (item->image) action->setIcon(IconFor(item->image, target->palette()));
  if (item->attributedTitle) {
    if (IsBold(*item->attributedTitle)) {
      QFont bold = target->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    RegisterStyledRow(*context, text, *item->attributedTitle);
  }
  if (!item->keyEquivalent.isEmpty()) {
    // The menus' Command key is Ctrl here.
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + item->keyEquivalent));
    action->setShortcutVisibleInContextMenu(true);
  }
  return action;
}

// A submenu's title is its parent row's text (QMenu::setTitle sets the row's
// action text), so only the root takes the model's title.
void Fill(QMenu* target, const NativeMenuRef& model, const ContextRef& context, bool deep) {
  for (const NativeMenuItemRef& item : model->items) {
    if (!item) continue;
    if (item->separator)
      target->addSeparator();
    else
      target->addAction(ActionFor(target, item, context, deep));
  }
}

}  // namespace

QString ActionText(const QString& title) {
  QString text = title;
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

QMenu* Render(const NativeMenuRef& menu, ChosenHandler chosen, QWidget* parent, bool deep) {
  if (!menu) return nullptr;
  auto context = std::make_shared<Context>();
  context->chosen = std::move(chosen);
  context->style = new StyledMenuStyle();
  QMenu* root = NewMenu(parent, context);
  // The style outlives every menu of the tree, which may still use it while
  // they are destroyed.
  QObject::connect(root, &QObject::destroyed, context->style, &QObject::deleteLater);
  root->setTitle(ActionText(menu->title));
  Fill(root, menu, context, deep);
  return root;
}

}  // namespace QtMenuRenderer
