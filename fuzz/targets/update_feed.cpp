// The update-feed reader on any reply: the parse, the product's fields and
// the version order, and the release-notes page as the viewer would show it.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "ShownPageCheck.h"
#include "foundation/GlobalMethods.h"
#include "io/XMLData.h"
#include "services/LegacyUpdateEngine.h"
#include "ui/controls/HTMLViewerTQR.h"

LUMETRA_FUZZ_TARGET(update_feed) {
  const QString text = FuzzText(data, size);
  // Empty input never reaches XMLData::Parse: a default ParseResult stands in, so the lookups
  // below also run on a reader that was given nothing parsed.
  const XMLData reader = XMLData::CreateFromParsed(
      text.isEmpty() ? XMLData::ParseResult() : XMLData::Parse(text), false);
  const XMLData entry = reader.GetXMLData(QStringLiteral("lumetra"));
  const QString version = entry.GetRawString(QStringLiteral("version"), QString());
  const int order = GlobalMethods::CompareVersions(version, QStringLiteral("6.0.2"));
  // Swapping the arguments must flip the sign exactly: a result of 1 one way needs -1 the other
  // way, and 0 needs 0.
  FuzzCheck(order == -GlobalMethods::CompareVersions(QStringLiteral("6.0.2"), version),
            "Versions do not compare the same both ways: " + version);
  for (const char* field : {"macpath", "requirements_mac", "requirements_mac_sysvers"})
    entry.GetRawString(QString::fromLatin1(field), QString());
  const QString notes =
      CoreWhiteLabel::ReleaseNotesPage(entry.GetRawString(QStringLiteral("releasenotes"), text));
  CheckShownPage(notes);
  CheckLayoutCost(notes);
  // The same input is tried again as the body of a data: address, apart from the feed. Getting no
  // value passes, and so does data of exactly kEmbeddedLimit bytes.
  const std::optional<QByteArray> embedded =
      HTMLViewerTQR::EmbeddedData(QUrl(QStringLiteral("data:") + text));
  FuzzCheck(!embedded || embedded->size() <= HTMLViewerTQR::kEmbeddedLimit,
            "Embedded data larger than its limit was decoded");
}
