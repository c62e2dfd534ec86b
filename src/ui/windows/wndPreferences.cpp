#include "ui/windows/wndPreferences.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "ui/windowing/WindowPrefs.h"

wndPreferences::wndPreferences() {
  setWindowTitle(QStringLiteral("General"));
  panMain = new QStackedWidget(this);
  for (int i = 0; i < 4; ++i) panMain->addWidget(new QWidget(panMain));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panMain);
}

void wndPreferences::ToolbarInitialize() { mCalls << QStringLiteral("ToolbarInitialize"); }

void wndPreferences::ConfigureControls() { mCalls << QStringLiteral("ConfigureControls"); }

void wndPreferences::RefreshAppearance() { mCalls << QStringLiteral("RefreshAppearance"); }

void wndPreferences::ChangeTitle(int pane, bool, bool) {
  static const char* const kTitles[] = {"General", "Updates", "Debug"};
  if (pane < 0 || pane > 2) pane = 0;
  panMain->setCurrentIndex(pane);
  setWindowTitle(QString::fromLatin1(kTitles[pane]));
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
