/*
 * Tells inline HTML elements from the rest by looking the name up in a fixed list.
 */
#include "io/HtmlElements.h"

#include <QStringList>

namespace HtmlElements {

bool IsInline(const QString& name) {
  // Built once, on the first call. The comparison is case-sensitive, so "b" is found and "B" is
  // not; unknown and empty names give false.
  static const QStringList kInline = {
      QStringLiteral("a"),      QStringLiteral("abbr"), QStringLiteral("b"),
      QStringLiteral("big"),    QStringLiteral("cite"), QStringLiteral("code"),
      QStringLiteral("del"),    QStringLiteral("em"),   QStringLiteral("font"),
      QStringLiteral("i"),      QStringLiteral("ins"),  QStringLiteral("kbd"),
      QStringLiteral("q"),      QStringLiteral("s"),    QStringLiteral("samp"),
      QStringLiteral("small"),  QStringLiteral("span"), QStringLiteral("strike"),
      QStringLiteral("strong"), QStringLiteral("sub"),  QStringLiteral("sup"),
      QStringLiteral("tt"),     QStringLiteral("u"),    QStringLiteral("var")};
  return kInline.contains(name);
}

}  // namespace HtmlElements
