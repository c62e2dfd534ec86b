#pragma once
// The menu bar, clipboard and speech the undoable controls' tests read.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "platform/speech/SpeechService.h"

class UndoableControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetApplicationMenuBar(&bar);
    auto service = std::make_unique<SimulatedSpeechService>();
    speech = service.get();
    Platform::SetSpeech(std::move(service));
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    SetApplicationMenuBar(nullptr);
    Platform::SetSpeech(std::make_unique<SimulatedSpeechService>());
  }

  // The items switch themselves off, then the control has its turn. The
  // auto-enabled ones start off too, so that what the control switches on
  // shows.
  template <class Control>
  void Upkeep(Control& control) {
    for (MenuItemTQR* item : bar.AllItems()) item->setEnabled(false);
    for (MenuItemTQR* item : bar.AllItems()) item->Event_MenuBarSelected();
    control.Event_MenuBarSelected();
  }

  // The names of the Edit, Find and Speech items that are on.
  QStringList EnabledItems() const {
    QStringList on;
    for (DesktopMenuItemTQR* item :
         {EditUndo(), EditSelectAll(), EditFindSubMenu(), EditFind(), FindNext(), FindPrevious(),
          EditSpeech(), SpeechStartSpeaking(), SpeechStopSpeaking()})
      if (item->Enabled()) on << item->Name();
    return on;
  }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
  static void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

  MenuBarMain bar;
  SimulatedSpeechService* speech = nullptr;
};
