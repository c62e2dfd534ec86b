#pragma once
// A simulated machine, status area, menu services and preferences for each
// status-menu test, and a readable outline of a menu model.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "app/Startup.h"
#include "display/CoreEngine.h"
#include "display/DisplayModelSettings.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/QtPrinters.h"
#include "foundation/ResetRegistry.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "platform/statusbar/StatusBar.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/MenuSymbols.h"
#include "statusmenu/StatusMenuItem.h"
#include "statusmenu/StatusMenuItemActions.h"

class StatusMenuTest : public PreferencesFixture {
 protected:
  void SetUp() override {
    PreferencesFixture::SetUp();
    CorePreferences::Load();
    // The menu's modules start unloaded over the loaded store, on a manual
    // clock again.
    ResetRegistry::ResetAll();
    clock = &Scheduler::UseManualClock();
    auto services = std::make_unique<SimulatedMenuServices>();
    menuServices = services.get();
    Platform::SetMenuServices(std::move(services));
    auto bar = std::make_unique<SimulatedStatusBar>();
    statusBar = bar.get();
    Platform::SetStatusBar(std::move(bar));
    Startup::ApplicationStartupHandled = false;
  }
  void TearDown() override {
    Startup::ApplicationStartupHandled = false;
    PreferencesFixture::TearDown();
  }

  // Installs the machine and reads its display list, as start-up does.
  SimulatedDisplayServices& Machine(const char* json) {
    auto services = SimulatedDisplayServices::FromFixture(json, "inline");
    sim = services.get();
    Platform::SetDisplayServices(std::move(services));
    CoreEngine::UpdateInternalDisplayDB(false);
    GlobalMethods::ClearDebugLog();
    return *sim;
  }

  // The status item made as start-up makes it, and the menu built as its
  // first opening builds it; the log emptied.
  void CreateStatusItem() {
    ASSERT_EQ(StatusMenuItem::CreateStatusItem(), QString());
    ASSERT_TRUE(StatusMenuItem::CreateCocoaVersion());
    GlobalMethods::ClearDebugLog();
  }

  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  static CocoaAppMenuItemRef Item(const NativeMenuItemRef& item) {
    return std::dynamic_pointer_cast<CocoaAppMenuItemTQ>(item);
  }
  // The item reached by the titles, each in the submenu of the one before.
  static CocoaAppMenuItemRef Find(const NativeMenuRef& menu, const QStringList& titles) {
    NativeMenuRef level = menu;
    NativeMenuItemRef found;
    for (const QString& title : titles) {
      found = nullptr;
      for (const NativeMenuItemRef& item : level ? level->items : QList<NativeMenuItemRef>{})
        if (item && item->title == title) found = item;
      if (!found) return nullptr;
      level = found->submenu;
    }
    return Item(found);
  }

  // One line per item: title, #tag, symbol, ✓ for the on state, "(off)" when
  // disabled, "^," for a key equivalent; submenus indented below their item.
  static QStringList Outline(const NativeMenuRef& menu, int depth = 99,
                             const QString& indent = {}) {
    QStringList lines;
    if (!menu) return lines;
    for (const NativeMenuItemRef& item : menu->items) {
      if (item->separator) {
        lines.append(indent + "---");
        continue;
      }
      QString line = indent + item->title;
      if (item->tag) line += " #" + QString::number(item->tag);
      if (item->image) line += " {" + item->image->symbolName + "}";
      if (item->state == 1) line += " ✓";
      if (!item->enabled) line += " (off)";
      if (!item->keyEquivalent.isEmpty()) line += " ^" + item->keyEquivalent;
      lines.append(line);
      if (depth > 0) lines += Outline(item->submenu, depth - 1, indent + "  ");
    }
    return lines;
  }

  SimulatedDisplayServices* sim = nullptr;
  SimulatedMenuServices* menuServices = nullptr;
  SimulatedStatusBar* statusBar = nullptr;
};
