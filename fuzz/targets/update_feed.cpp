// The update-feed reader on any reply: the parse, the product's fields and
// the version order, and the release-notes page as the viewer would show it.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "foundation/GlobalMethods.h"
#include "io/XMLData.h"
#include "services/LegacyUpdateEngine.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace {
const QString kNote =
    QStringLiteral("<p><i>The rest of this page is too long to be shown here.</i></p>");

void CheckShownPage(const QString& page) {
  const QString shown = HTMLViewerTQR::BoundedPage(page);
  if (shown == page) return;
  FuzzCheck(shown.endsWith(kNote) && page.startsWith(shown.chopped(kNote.size())),
            "A bounded page is not the page's beginning and the closing line");
  FuzzCheck(shown.size() <= HTMLViewerTQR::kShownPageLimit + kNote.size(),
            "A bounded page is longer than its bound");
}
}  // namespace

LUMETRA_FUZZ_TARGET(update_feed) {
  const QString text = FuzzText(data, size);
  const XMLData reader = XMLData::CreateFromParsed(
      text.isEmpty() ? XMLData::ParseResult() : XMLData::Parse(text), false);
  const XMLData entry = reader.GetXMLData(QStringLiteral("lumetra"));
  const QString version = entry.GetRawString(QStringLiteral("version"), QString());
  const int order = GlobalMethods::CompareVersions(version, QStringLiteral("6.0.2"));
  FuzzCheck(order == -GlobalMethods::CompareVersions(QStringLiteral("6.0.2"), version),
            "Versions do not compare the same both ways: " + version);
  for (const char* field : {"macpath", "requirements_mac", "requirements_mac_sysvers"})
    entry.GetRawString(QString::fromLatin1(field), QString());
  CheckShownPage(
      CoreWhiteLabel::ReleaseNotesPage(entry.GetRawString(QStringLiteral("releasenotes"), text)));
  const std::optional<QByteArray> embedded =
      HTMLViewerTQR::EmbeddedData(QUrl(QStringLiteral("data:") + text));
  FuzzCheck(!embedded || embedded->size() <= HTMLViewerTQR::kEmbeddedLimit,
            "Embedded data larger than its limit was decoded");
}
