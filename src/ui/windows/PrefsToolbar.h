#pragma once
// The settings window's pane toolbar on a plain QToolBar: items by
// identifier, one selected button at a time (or none), and the display mode,
// size mode and visibility that the window state keeps.

#include <QString>
#include <QToolBar>
#include <functional>

#include "ui/controls/PictureTQR.h"

class QActionGroup;

class PrefsToolbar : public QToolBar {
 public:
  // Styles of the items it knows: a selectable button and a flexible space.
  static constexpr int kSelectableButton = 2;
  static constexpr int kFlexibleSpace = 6;
  // Display modes: 1 icon and label, 2 icon only, 3 label only; sizes:
  // 1 regular, 2 small.
  struct Item {
    QString identifier;
    QString caption;
    PictureTQRRef icon;
    int style = kSelectableButton;
  };

  explicit PrefsToolbar(QWidget* parent);

  // Replaces every item; nothing is selected afterwards.
  void CreateToolbar(const QList<Item>& items, int viewMode, int viewSize, bool visible);
  // Pushed selects that button; not pushed clears the selection when that
  // button is the selected one.
  void SetButtonPushed(const QString& identifier, bool pushed);
  // The selected button's identifier, empty when none.
  QString SelectedIdentifier() const;
  QStringList Identifiers() const;

  int ViewMode() const { return mViewMode; }
  int ViewSize() const { return mViewSize; }
  void SetViewMode(int mode);
  void SetViewSize(int size);

  // Told the identifier of a button the user clicked.
  std::function<void(const QString&)> onAction;

 private:
  QAction* Find(const QString& identifier) const;
  QActionGroup* mGroup = nullptr;
  int mViewMode = 1;
  int mViewSize = 1;
};
