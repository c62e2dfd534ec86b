/*
 * Gives each test its own simulated menu services, with the kept symbol state and the debug log
 * emptied, so that the calls and lines a test counts are its own. Helpers return the log in
 * reversed order and make menu items that have only a title.
 */
#pragma once
// Simulated menu services and empty symbol caches for each test.

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "base/DebugLog.h"
#include "foundation/QtPrinters.h"
#include "platform/menus/SimulatedMenuServices.h"
#include "statusmenu/MenuSymbols.h"

class MenuSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = std::make_unique<SimulatedMenuServices>();
    // Taken before the move, since Platform owns the services afterwards. The pointer is good only
    // until SetMenuServices is called again.
    system = services.get();
    Platform::SetMenuServices(std::move(services));
    MenuSymbols::ResetState();
    GlobalMethods::ClearDebugLog();
  }
  void TearDown() override {
    MenuSymbols::ResetState();
    Platform::SetMenuServices(std::make_unique<SimulatedMenuServices>());
  }

  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }
  static NativeMenuItemRef Item(const QString& title) {
    auto item = std::make_shared<NativeMenuItem>();
    item->title = title;
    return item;
  }

  SimulatedMenuServices* system = nullptr;
};
