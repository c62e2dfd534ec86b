// The property-list reader on any document; what it accepts writes out and
// reads back as the same value.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "KnownFaults.h"
#include "platform/preferences/PlistXml.h"

LUMETRA_FUZZ_TARGET(plist) {
  const QByteArray document = FuzzBytes(data, size);
  if (KnownFaultPlistDateYear(document)) return;
  const PlistRef root = PlistXml::Read(document);
  if (!root) return;
  const QByteArray written = PlistXml::Write(*root);
  QString error;
  const PlistRef back = PlistXml::Read(written, &error);
  FuzzCheck(back != nullptr,
            "What was written cannot be read (" + error + "):\n" + QString::fromUtf8(written));
  FuzzCheck(back->Equals(*root),
            "What was written reads back as another value:\n" + QString::fromUtf8(written));
  FuzzCheck(PlistXml::Write(*back) == written,
            "A second write differs:\n" + QString::fromUtf8(written));
}
