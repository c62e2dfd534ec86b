#include "ui/windows/wndPreferences.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "foundation/GlobalMethods.h"
#include "statusmenu/MenuSymbols.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowPrefs.h"

namespace {
// The pane buttons: identifier, caption, symbol.
struct PaneButton {
  const char* identifier;
  const char* caption;
  const char* symbol;
};
constexpr PaneButton kPaneButtons[] = {
    {"btnGeneral", "General", "gearshape"},
    {"btnSoftwareUpdate", "Updates", "arrow.triangle.2.circlepath"},
    {"btnDebug", "Debug", "ladybug"}};
}  // namespace

wndPreferences::wndPreferences() {
  setWindowTitle(QStringLiteral("General"));
  panMain = new QStackedWidget(this);
  for (int i = 0; i < 4; ++i) panMain->addWidget(new QWidget(panMain));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panMain);
  xToolbar = new CrossToolbarTQR(this);
  connect(xToolbar, &CrossToolbarTQR::Action, this, [this](const CrossToolbarItemRef& item) {
    for (int pane = 0; pane < 3; ++pane)
      if (item->Identifier == QLatin1String(kPaneButtons[pane].identifier))
        ChangeTitle(pane, true, false);
  });
}

void wndPreferences::ToolbarInitialize() {
  mCalls << QStringLiteral("ToolbarInitialize");
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(QStringLiteral("WindowPreferences"));
  QList<CrossToolbarItemRef> items;
  for (const PaneButton& button : kPaneButtons) {
    if (QLatin1String(button.identifier) == QLatin1String("btnDebug") &&
        !GlobalMethods::DebuggingEnabledTQR())
      continue;
    items << std::make_shared<CrossToolbarItemTQR>(
        QString::fromLatin1(button.identifier), QString::fromLatin1(button.caption), QVariant(),
        MenuSymbols::PictureAsset(QString::fromLatin1(button.symbol), 32), nullptr,
        ToolbarItemStyle::kToggle, true, false);
  }
  xToolbar->CreateToolbar(nullptr, QStringLiteral("CF:WindowPreferences"), false, false,
                          saved.ToolbarViewMode, saved.ToolbarViewSize, true, items);
  ShowsToolbarButton = false;
}

void wndPreferences::ConfigureControls() { mCalls << QStringLiteral("ConfigureControls"); }

void wndPreferences::RefreshAppearance() { mCalls << QStringLiteral("RefreshAppearance"); }

void wndPreferences::ChangeTitle(int pane, bool, bool) {
  static const char* const kTitles[] = {"General", "Updates", "Debug"};
  if (pane < 0 || pane > 2) pane = 0;
  panMain->setCurrentIndex(pane);
  setWindowTitle(QString::fromLatin1(kTitles[pane]));
  for (const PaneButton& button : kPaneButtons)
    xToolbar->SetButtonPushed(QString::fromLatin1(button.identifier), false);
  xToolbar->SetButtonPushed(QString::fromLatin1(kPaneButtons[pane].identifier), true);
  mCalls << QStringLiteral("ChangeTitle %1").arg(pane);
}

void wndPreferences::ShowShared() {
  if (auto* open = Windowing::FirstOpenWindow<wndPreferences>()) {
    open->Show(QString(), false);
    return;
  }
  auto* window = new wndPreferences();
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(QStringLiteral("WindowPreferences"));
  window->SetAnimationStyle(1);
  window->ToolbarInitialize();
  window->ConfigureControls();
  // The last page is the blank one of the animated resize.
  const int pane = std::max(0, std::min(saved.LastPanel, window->panMain->count() - 2));
  window->ChangeTitle(pane, false, true);
  window->IncludeInWindowMenu = false;
  window->Show(QString(), false);
  window->panMain->update();
}
