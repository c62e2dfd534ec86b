/*
 * Builds menu items, separators and icons through ExtensionMenu's static calls, then reads them
 * back from the QAction objects. Settings are checked both in Qt's own action state and in the
 * dynamic properties named by ExtensionMenu's constants. Each test makes its own menu or actions,
 * so no state passes between them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "base/RuntimeException.h"
#include "ui/controls/ExtensionMenu.h"

namespace {

TEST(ExtensionMenuTest, ItemsCarryTheSettingsAsGiven) {
  QMenu menu;
  ExtensionMenu::AppendTQR(&menu, QStringLiteral("A"), 7, false, nullptr, true,
                           QStringLiteral("nameA"), true, -1);
  ExtensionMenu::AppendTQR(&menu, QStringLiteral("B"), QVariant(), true, nullptr, false, QString(),
                           false, 0);
  ExtensionMenu::AddSeparatorTQR(&menu);
  ExtensionMenu::AddSeparatorTQR(&menu);
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->data(), QVariant(7));
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_TRUE(items[0]->property(ExtensionMenu::kAutoEnabledProperty).toBool());
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_EQ(items[0]->objectName(), QStringLiteral("nameA"));
  // An index of -1 leaves the property unset, while 0 counts as a real index and is stored as a
  // qint64.
  EXPECT_FALSE(items[0]->property(ExtensionMenu::kIndexProperty).isValid());
  EXPECT_EQ(items[1]->property(ExtensionMenu::kIndexProperty), QVariant(qint64(0)));
  for (QAction* separator : {items[2], items[3]}) {
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_FALSE(separator->isEnabled());
  }
  EXPECT_THROW(ExtensionMenu::AddSeparatorTQR(nullptr), NilObjectException);
}

TEST(ExtensionMenuTest, IconsAreSharpCopiesOfThe2xPicture) {
  QImage twice(32, 32, QImage::Format_ARGB32);
  twice.fill(Qt::red);
  auto picture = std::make_shared<PictureTQR>(QImage(), twice);
  QAction first, second;
  ExtensionMenu::IconTQR(&first, picture);
  ExtensionMenu::IconTQR(&second, picture);
  // 16 logical pixels at a ratio of 2 need 32 device pixels, exactly the size of the source
  // picture.
  const QPixmap pixmap = first.icon().pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(32, 32));
  EXPECT_EQ(picture->Pic2x->size(), QSize(32, 32));
  // A null picture clears this action's icon alone; the second, set from the same picture, keeps
  // its own.
  ExtensionMenu::IconTQR(&first, nullptr);
  EXPECT_TRUE(first.icon().isNull());
  EXPECT_FALSE(second.icon().isNull());

  // Unlike a null picture, which the first test passes without error, a picture object holding
  // neither image is refused.
  auto empty = std::make_shared<PictureTQR>(PictureRef(), PictureRef());
  QMenu menu;
  EXPECT_THROW(ExtensionMenu::AppendTQR(&menu, QStringLiteral("x"), QVariant(), true, empty, false,
                                        QString(), true, -1),
               NilObjectException);
  // The throw must leave no half-built item in the menu.
  EXPECT_TRUE(menu.actions().isEmpty());
}

}  // namespace
