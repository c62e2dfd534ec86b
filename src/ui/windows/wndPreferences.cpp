#include "ui/windows/wndPreferences.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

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
