#pragma once
// Decodes a monitor's EDID (base block and the extension blocks we know) into
// the display information dictionary and the list of timings the monitor
// advertises. Every read is bounds-checked against the blob; a base block
// that is short or damaged is refused, a damaged extension is skipped.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/Dictionary.h"

namespace Edid {

// One timing the monitor advertises. Height is the frame height (both
// fields of an interlaced mode); the rate is the vertical (field) rate.
struct Timing {
  int width = 0;
  int height = 0;
  double refreshHz = 0;
  bool interlaced = false;
};

struct Info {
  QByteArray blob;       // the blocks that were read, base block first
  quint16 vendorId = 0;  // manufacturer ID, the packed three-letter code
  QString vendorCode;    // its letters, "DEL"
  quint16 productId = 0;
  quint32 serialNumber = 0;
  QString serialText;  // the serial-number descriptor, if any
  QString productName;
  int week = 0;  // 0 when unknown or when the year is a model year
  int year = 0;
  int widthMm = 0;  // 0 when unknown
  int heightMm = 0;
  std::optional<double> whiteGamma;  // absent when defined elsewhere
  double redX = 0, redY = 0, greenX = 0, greenY = 0, blueX = 0, blueY = 0, whiteX = 0, whiteY = 0;
  bool digital = false;
  QList<Timing> timings;            // established, standard, detailed and short video timings
  std::optional<Timing> preferred;  // the first detailed timing
  QStringList skippedExtensions;    // why an extension block was not used
};

// Refresh rates closer than this share one advertised timing (59.94 and 60).
bool SameRate(double a, double b);

// Throws InvalidArgumentException when the base block cannot be used.
Info Parse(const QByteArray& blob);

// True when the monitor advertises a timing of this size, scan and rate.
bool Advertises(const Info& info, int width, int height, double refreshHz, bool interlaced);

// The preferences key of the monitor: the same on every connector, made of
// its identity fields only.
QString PrefsKey(const Info& info);

// The information dictionary with the given preferences key.
DictionaryRef InformationDictionary(const Info& info, const QString& prefsKey);

}  // namespace Edid
