// The viewer's rewriting of a page alone, on any page and at a bound it may
// reach: what the framework is given is bounded, well formed and nested no
// deeper than the bounds, and the break opportunities added to long words
// take nothing from the text and split no grapheme cluster.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "ShownPageCheck.h"
#include "ui/controls/HTMLViewerTQR.h"

LUMETRA_FUZZ_TARGET(page_writer) {
  const QString page = FuzzText(data, size);
  CheckShownPage(page);
  // A trial tries a page in parts, a part cut at a smaller bound.
  for (qsizetype limit : {HTMLViewerTQR::kShownPageLimit, qMax<qsizetype>(page.size() / 3, 1)}) {
    const HTMLViewerTQR::ShownPage shown = HTMLViewerTQR::PageAsShown(page, limit);
    qsizetype text = 0;
    qsizetype tags = 0;
    for (qsizetype at = 0; at < shown.html.size(); ++at) {
      if (shown.html.at(at) == QLatin1Char('<')) {
        ++tags;
        at = shown.html.indexOf(QLatin1Char('>'), at);
        if (at < 0) break;
      } else {
        ++text;
      }
    }
    // Every character of text weighs at least a unit and every tag the page
    // names kTagWeight; a cell of a table too deep may add a space, a row
    // or cell may open a table or row of its own, each element written is
    // closed, and a cut adds its note.
    const qsizetype named = limit / HTMLViewerTQR::kTagWeight;
    FuzzCheck(text <= limit + named + 70,
              QStringLiteral("%1 characters of text shown at a bound of %2").arg(text).arg(limit));
    FuzzCheck(tags <= 6 * named + 40,
              QStringLiteral("%1 tags shown at a bound of %2").arg(tags).arg(limit));
    CheckPageBreaks(shown);
  }
}
