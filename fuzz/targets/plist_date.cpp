// The property-list date reader; a date it reads is written as a text that
// reads back as the same time.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "KnownFaults.h"
#include "platform/preferences/PlistXml.h"

LUMETRA_FUZZ_TARGET(plist_date) {
  if (KnownFaultPlistDateYear(FuzzBytes(data, size))) return;
  const QString text = FuzzText(data, size);
  double time = 0;
  if (!PlistXml::ParseDateText(text, &time)) return;
  const QString written = PlistXml::DateText(time);
  double back = 0;
  FuzzCheck(PlistXml::ParseDateText(written, &back),
            "\"" + text + "\" is written as \"" + written + "\", which is not read");
  FuzzCheck(back == time, QStringLiteral("\"%1\" (%2) is written as \"%3\", read as %4")
                              .arg(text)
                              .arg(time, 0, 'g', 17)
                              .arg(written)
                              .arg(back, 0, 'g', 17));
}
