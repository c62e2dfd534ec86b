#pragma once
// A simulated machine's displays and modes in one text, every mode made, or
// the refusal: what a fixture read at once and one whose modes are made when
// read must agree on.

#include <QStringList>

#include "base/RuntimeException.h"
#include "platform/display/DisplayFixture.h"
#include "platform/display/SimulatedDisplayServices.h"

inline QString DescribedMachine(const QByteArray& json, const QString& name,
                                DisplayFixture::ModeReading reading) {
  try {
    auto services =
        SimulatedDisplayServices::FromMachine(DisplayFixture::Parse(json, name, reading));
    QStringList lines;
    for (DisplayID id : services->AllDisplayIDs()) {
      const SimulatedDisplay& display = services->Display(id);
      QString line = QStringLiteral("%1 current %2:").arg(id).arg(display.currentMode);
      for (const SimulatedDisplayModeRef& mode : display.modes) {
        const DisplayModeData& m = mode->Data();
        line += QStringLiteral(" %1x%2/%3x%4@%5 %6 %7 %8 %9")
                    .arg(m.width)
                    .arg(m.height)
                    .arg(m.pixelWidth)
                    .arg(m.pixelHeight)
                    .arg(m.refreshRate)
                    .arg(m.ioFlags)
                    .arg(m.ioDisplayModeID)
                    .arg(m.usableForDesktopGUI)
                    .arg(m.pixelEncoding);
      }
      lines << line;
    }
    return lines.join('\n');
  } catch (const InvalidArgumentException& e) {
    return QStringLiteral("refused: ") + e.Message();
  }
}
