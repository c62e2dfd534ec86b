#pragma once
// Reads a simulated machine from JSON.
//
// {
//   "displays": [{
//     "id": 1, "online": true, "main": true, "builtin": true, ... (the Booleans
//        of SimulatedDisplay; absent ones keep their defaults),
//     "vendor": 1552, "model": "0xa044", "serial": 0, "unit": 0,
//     "rotation": 0, "widthMillimeters": 301, "heightMillimeters": 196,
//     "origin": [0, 0], "stableIdentity": "...", "screenName": "...",
//     "currentMode": 0,
//     "modes": [{"width": 1440, "height": 900, "pixelWidth": 2880,
//                "pixelHeight": 1800, "refreshRate": 60, "ioFlags": "0x2000007",
//                "modeId": 1, "usable": true,
//                "encoding": "--------RRRRRRRRGGGGGGGGBBBBBBBB"}],
//     "information": { ...entry name: value... }
//   }],
//   "screens": [{"description": {"NSScreenNumber": 1}, "name": "..."}]
// }
//
// Numbers may be written as "0x…" texts. A mode without pixel sizes has as
// many pixels as points; "encoding": null makes that read fail. Information
// values map to the dictionary's types: texts, integers, fractional numbers
// as doubles, Booleans, arrays, objects as nested dictionaries, null as a
// null value, {"$data": base64} as bytes, {"$double": n} as a double and
// {"$bundle": path} as the display's bundle. "screens", when present,
// replaces the screen list made from the displays' screen names.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "platform/display/SimulatedDisplayServices.h"

namespace DisplayFixture {

struct Machine {
  QList<SimulatedDisplay> displays;
  std::optional<QList<ScreenRef>> screens;  // nullopt: derived from the displays
};

// Raises InvalidArgumentException: "Display fixture <name>: <place>: <fault>".
Machine Parse(const QByteArray& json, const QString& fixtureName);
// The same from a document read already.
Machine FromObject(const QJsonObject& root, const QString& fixtureName);

// An information-dictionary value from its JSON form; raises
// InvalidArgumentException with the place for a malformed one.
QVariant InformationValue(const QJsonValue& value, const QString& place);

}  // namespace DisplayFixture
