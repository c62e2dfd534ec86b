#pragma once
// What the program knows of HTML's elements, for the readers of pages.

#include <QString>

namespace HtmlElements {
// Whether the element (its name in lower case) sits inside a line of text, as
// "b" and "span" do, rather than making a block of its own.
bool IsInline(const QString& name);
}  // namespace HtmlElements
