/*
 * Turns every service call into one line of text and passes it through Record, which logs it,
 * raises a scripted failure or tells the override to give null. When Record lets the call go on,
 * the override builds the result from values the test has set or hands over to the MenuServices
 * implementation, so the models change as they do with the base class. Recording comes first in
 * each override, so a scripted failure leaves the item or image untouched. The scripts and the log
 * are separate state: clearing one keeps the other.
 */
#include "platform/menus/SimulatedMenuServices.h"

#include <QAction>
#include <algorithm>

#include "base/RuntimeException.h"
#include "platform/menus/SymbolTable.h"

namespace {

// Numbers are written in their shortest form, so 16 by 16 gives "16x16" and 16.5 by 16 gives
// "16.5x16". Scripts that match on sizes depend on this.
QString SizeText(const QSizeF& size) {
  return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

}  // namespace

SimulatedMenuServices::SimulatedMenuServices() {
  for (const QString& name : SymbolTable::Names()) AddSymbol(name);
}

// Adding a name that is already known replaces its natural size.
void SimulatedMenuServices::AddSymbol(const QString& name, const QSizeF& naturalSize) {
  mSymbols.insert(name, naturalSize);
}

void SimulatedMenuServices::RemoveSymbol(const QString& name) { mSymbols.remove(name); }

// Scripts add up until ClearFailures. The text is a plain prefix, so "SetItem" hits the image,
// title and tool tip setters alike, and an empty text hits every call.
void SimulatedMenuServices::FailCall(const QString& call, const QString& message) {
  mFailures.append({call, message});
}

void SimulatedMenuServices::NullCall(const QString& call) { mNulls.append(call); }

void SimulatedMenuServices::ClearFailures() {
  mFailures.clear();
  mNulls.clear();
}

qsizetype SimulatedMenuServices::CountCalls(const QString& start) const {
  qsizetype count = 0;
  for (const QString& call : mCalls)
    if (call.startsWith(start)) ++count;
  return count;
}

// The line is logged before the scripts are looked at, so CountCalls also counts calls that raised
// or gave null.
bool SimulatedMenuServices::Record(const QString& line) {
  mCalls.append(line);
  // Failures are tried in the order they were added and the first match raises its message. They
  // come before the nulls, so a call scripted for both raises.
  for (const auto& [start, message] : mFailures)
    if (line.startsWith(start)) throw PlatformException(message);
  for (const QString& start : mNulls)
    if (line.startsWith(start)) return false;
  return true;
}

// An image without a symbol name is written as "picture", for instance "picture 64x64".
QString SimulatedMenuServices::Describe(const NativeImageRef& image) {
  if (!image) return QStringLiteral("(none)");
  return (image->symbolName.isEmpty() ? QStringLiteral("picture") : image->symbolName) +
         QLatin1Char(' ') + SizeText(image->size);
}

NativeImageRef SimulatedMenuServices::SymbolImage(const QString& name, const QString& description) {
  // The bar ends the name: a script for "SymbolImage star|" leaves "star.slash" alone, while
  // "SymbolImage star" hits both.
  if (!Record("SymbolImage " + name + '|' + description)) return nullptr;
  const auto found = mSymbols.constFind(name);
  if (found == mSymbols.constEnd()) return nullptr;
  auto image = std::make_shared<NativeImage>();
  image->symbolName = name;
  image->size = found.value();
  image->accessibilityDescription = description;
  // A solid shape, so tinted pictures show their colour in every pixel.
  const QSize pixels(std::max(1, qRound(found->width())), std::max(1, qRound(found->height())));
  // A natural width of 0.4 rounds to 0 and was raised to 1 above, because a QImage with an empty
  // side is null and could not be filled.
  image->picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  image->picture.fill(Qt::black);
  return image;
}

NativeImageRef SimulatedMenuServices::ConfiguredCopy(const NativeImageRef& image, double pointSize,
                                                     double weight) {
  // The size in the line is the one before the copy, followed by the point size asked for. The
  // weight is not written down, so a test cannot match on it.
  if (!Record("ConfiguredCopy " + Describe(image) + ' ' + QString::number(pointSize)))
    return nullptr;
  return MenuServices::ConfiguredCopy(image, pointSize, weight);
}

QColor SimulatedMenuServices::LabelColour() {
  // A colour has no null form here, so the answer of Record is dropped: NullCall does nothing for
  // this call, while FailCall still raises. The other calls that ignore the answer work the same
  // way.
  Record(QStringLiteral("LabelColour"));
  return mLabelColour;
}

NativeImageRef SimulatedMenuServices::TintedCopy(const NativeImageRef& image,
                                                 const QColor& colour) {
  if (!Record("TintedCopy " + Describe(image))) return nullptr;
  return MenuServices::TintedCopy(image, colour);
}

QImage SimulatedMenuServices::PictureFrom(const NativeImageRef& image) {
  if (!Record("PictureFrom " + Describe(image))) return {};
  return MenuServices::PictureFrom(image);
}

NativeImageRef SimulatedMenuServices::ImageFromPicture(const QImage& picture) {
  if (!Record("ImageFromPicture " + SizeText(picture.size()))) return nullptr;
  return MenuServices::ImageFromPicture(picture);
}

std::optional<QFont> SimulatedMenuServices::MenuFont(double size) {
  // The size asked for goes into the log and nowhere else. With the default font, sizes 0 and 11
  // both give 13 points.
  if (!Record("MenuFont " + QString::number(size))) return std::nullopt;
  return mMenuFont;
}

QFont SimulatedMenuServices::BoldFont(const QFont& font) {
  Record(QStringLiteral("BoldFont"));
  return MenuServices::BoldFont(font);
}

StyledTextRef SimulatedMenuServices::NewStyledText(const QString& text,
                                                   const TextAttributes& attributes) {
  if (!Record("NewStyledText " + text)) return nullptr;
  return MenuServices::NewStyledText(text, attributes);
}

int SimulatedMenuServices::SystemMajorVersion() {
  Record(QStringLiteral("SystemMajorVersion"));
  return mMajorVersion;
}

NativeMenuItemRef SimulatedMenuServices::ItemForAction(QAction* action) {
  // The text is read for the log, so a null action needs its own wording here.
  Record("ItemForAction " + (action ? action->text() : QStringLiteral("(none)")));
  return MenuServices::ItemForAction(action);
}

void SimulatedMenuServices::SetItemImage(NativeMenuItem& item, const NativeImageRef& image) {
  // The item is named by its plain title; with an empty title two spaces stand before the image.
  Record("SetItemImage " + item.title + ' ' + Describe(image));
  MenuServices::SetItemImage(item, image);
}

void SimulatedMenuServices::SetItemTitle(NativeMenuItem& item, const QString& title) {
  // The line holds the new title, not the one being replaced.
  Record("SetItemTitle " + title);
  MenuServices::SetItemTitle(item, title);
}

void SimulatedMenuServices::SetItemAttributedTitle(NativeMenuItem& item,
                                                   const StyledTextRef& title) {
  Record("SetItemAttributedTitle " + (title ? title->PlainText() : QStringLiteral("(none)")));
  MenuServices::SetItemAttributedTitle(item, title);
}

void SimulatedMenuServices::SetItemToolTip(NativeMenuItem& item, const QString& toolTip) {
  Record("SetItemToolTip " + toolTip);
  MenuServices::SetItemToolTip(item, toolTip);
}

void SimulatedMenuServices::SetItemPreferredImageVisibility(NativeMenuItem& item,
                                                            qint64 visibility) {
  Record("SetItemPreferredImageVisibility " + item.title + ' ' + QString::number(visibility));
  MenuServices::SetItemPreferredImageVisibility(item, visibility);
}
