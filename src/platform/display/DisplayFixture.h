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
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "platform/display/SimulatedDisplayServices.h"

namespace DisplayFixture {

// The text of one display's "modes" array, left out of a parsed document.
struct ModesText {
  QByteArray file;       // the whole text, shared
  qsizetype offset = 0;  // of the '['
  qsizetype size = 0;    // up to and with the ']'
  qsizetype count = 0;   // its elements, as its commas tell
};
// By display index (in "displays").
using LeftModes = QHash<qsizetype, ModesText>;

// Parses a machine's text as QJsonDocument::fromJson does, but leaves each
// display's "modes" array out when it can be found by a plain scan: the
// document holds an empty array there and `left` its text. A text that does
// not parse is told as fromJson tells it. Parsing thousands of modes is most
// of the cost of reading a large machine.
QJsonDocument ParseLeavingModes(const QByteArray& json, QJsonParseError* error, LeftModes* left);

struct Machine {
  QList<SimulatedDisplay> displays;
  std::optional<QList<ScreenRef>> screens;  // nullopt: derived from the displays
};

// Now: every mode is made and checked while parsing. WhenRead: the displays'
// `makeMode` makes each when it is first read and raises its fault then; a
// machine of many displays and modes starts without making modes nobody
// looks at.
enum class ModeReading { Now, WhenRead };

// Raises InvalidArgumentException: "Display fixture <name>: <place>: <fault>".
Machine Parse(const QByteArray& json, const QString& fixtureName,
              ModeReading modes = ModeReading::Now);
// The same from a document read already, with the modes ParseLeavingModes
// left out of it.
Machine FromObject(const QJsonObject& root, const QString& fixtureName,
                   ModeReading modes = ModeReading::Now, const LeftModes& left = {});

// An information-dictionary value from its JSON form; raises
// InvalidArgumentException with the place for a malformed one.
QVariant InformationValue(const QJsonValue& value, const QString& place);

}  // namespace DisplayFixture
