/*
 * Builds simulated display services in memory, so that a benchmark can work on a large machine
 * that is the same at every run. Each display's identity, modes and information follow from its ID
 * and the mode's index, with nothing random. The caller owns the result and hands it to
 * Platform::SetDisplayServices before building the display list.
 */
#pragma once
// The machines of the speed targets: 6 displays with 150 modes each (50
// sizes, Retina and plain, some at 59.94 Hz, every tenth mode unsafe) and a
// full information dictionary; the same made larger, 16 displays with 400
// modes each.

#include "platform/display/SimulatedDisplayServices.h"

inline std::unique_ptr<SimulatedDisplayServices> ManyDisplays(int count, int modes) {
  auto services = std::make_unique<SimulatedDisplayServices>();
  // IDs start at 1, and display 1 is the main one.
  for (DisplayID id = 1; id <= DisplayID(count); ++id) {
    SimulatedDisplay display;
    display.id = id;
    display.main = id == 1;
    display.vendor = 4268;
    display.model = 16620 + id;
    display.serial = 810299980 + id;
    display.widthMillimeters = 597;
    display.heightMillimeters = 336;
    display.screenName = QStringLiteral("Monitor %1").arg(id);
    for (int i = 0; i < modes; ++i) {
      DisplayModeData data;
      data.width = 640 + 16 * (i / 3);
      data.height = 480 + 9 * (i / 3);
      data.pixelWidth = data.width * (i % 2 ? 2 : 1);
      data.pixelHeight = data.height * (i % 2 ? 2 : 1);
      data.refreshRate = i % 3 == 0 ? 59.94 : 60.0;
      // The two values differ in one bit, 0x2, which modes 0, 10, 20 and so on lack: 15 of 150.
      data.ioFlags = i % 10 == 0 ? 0x200001 : 0x200003;
      data.ioDisplayModeID = i + 1;
      data.pixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
      display.modes.append(std::make_shared<SimulatedDisplayMode>(data));
    }
    // Fixed whatever `modes` is, so a much smaller count would leave it beyond the list.
    display.currentMode = 75;
    DictionaryRef info = NewDictionary();
    DictionaryRef names = NewDictionary();
    names->SetValue(QStringLiteral("en_US"), QStringLiteral("DELL U2720Q"));
    info->SetValue(QStringLiteral("DisplayProductName"), ToVariant(names));
    info->SetValue(QStringLiteral("DisplayVendorID"), qint64(4268));
    // Vendor, model and image size repeat the fields set above; change both together.
    info->SetValue(QStringLiteral("DisplayProductID"), qint64(16620 + id));
    info->SetValue(QStringLiteral("DisplayYearManufacture"), qint64(2021));
    info->SetValue(QStringLiteral("DisplayWeekManufacture"), qint64(14));
    info->SetValue(QStringLiteral("DisplayHorizontalImageSize"), qint64(597));
    info->SetValue(QStringLiteral("DisplayVerticalImageSize"), qint64(336));
    info->SetValue(QStringLiteral("DisplayWhiteGamma"), 2.2);
    info->SetValue(QStringLiteral("DisplayRedPointX"), 0.68);
    info->SetValue(QStringLiteral("IODisplayIsDigital"), true);
    info->SetValue(QStringLiteral("IODisplayPrefsKey"),
                   QStringLiteral("IOService:/display%1").arg(id));
    // Filler of one repeated byte, there for its size and not a decodable EDID.
    info->SetValue(QStringLiteral("IODisplayEDID"), QByteArray(256, '\x11'));
    info->SetValue(QStringLiteral("DisplayFirmwareRevision"), QStringLiteral("1.4.2"));
    display.information = info;
    services->AddDisplay(std::move(display));
  }
  return services;
}

// bench/DisplayListBench.cpp checks for exactly 6 displays and 150 modes, so these numbers must
// change together with it.
inline std::unique_ptr<SimulatedDisplayServices> SixDisplays() { return ManyDisplays(6, 150); }
