// The titles of resolution items and their drawn badges.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>

#include "app/CoreBasicUI.h"
#include "display/FailureMessage.h"
#include "foundation/RuntimeException.h"
#include "statusmenu/MenuSymbols.h"

namespace MenuSymbols {
namespace {

// Entries are only added: the same text always gives the same image.
QHash<QString, NativeImageRef> badges;

const QString kSeparator = QStringLiteral(" \u00B7 ");
const QString kBadgeGap = QStringLiteral("  ");
constexpr char16_t kBadgeCharacter = 0xFFFC;
constexpr double kBadgeBaselineOffset = -3.0;
// Drawn at twice the shown size: 32 pixels make the 16-point height.
constexpr int kBadgeHeight = 32;
constexpr int kBadgeMinimumWidth = 48;
constexpr int kBadgePadding = 16;
constexpr double kBadgeCornerRadius = 8;
// Far beyond any aspect ratio; keeps a runaway text from asking for a huge
// picture.
constexpr int kBadgeMaximumWidth = 4096;

QFont BadgeFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(18);
  font.setBold(true);
  return font;
}

// A resolution text without its "Retina" remark, and whether it had one.
struct Resolution {
  QString plain;
  bool retina = false;
};

Resolution ReadResolution(const QString& text) {
  Resolution read{text.trimmed(), false};
  if (!text.contains(QLatin1String("Retina"), Qt::CaseInsensitive)) return read;
  for (const char* mark : {"(Retina)", "(Retina; ", "; Retina)"})
    if (text.contains(QLatin1String(mark), Qt::CaseInsensitive)) read.retina = true;
  QString plain = text;
  plain.replace(QLatin1String(" (Retina)"), QString(), Qt::CaseInsensitive);
  plain.replace(QLatin1String("(Retina)"), QString(), Qt::CaseInsensitive);
  plain.replace(QLatin1String("(Retina; "), QLatin1String("("), Qt::CaseInsensitive);
  plain.replace(QLatin1String("; Retina)"), QLatin1String(")"), Qt::CaseInsensitive);
  read.plain = plain.trimmed();
  return read;
}

// Every mode item of a build asks, and a machine shows few resolutions.
const Resolution& ResolutionFor(const QString& text) {
  static QHash<QString, Resolution> read;
  if (const auto known = read.constFind(text); known != read.cend()) return *known;
  if (read.size() >= 4096) read.clear();
  return *read.insert(text, ReadResolution(text));
}

// The styled title, or null when one of its runs cannot be made.
StyledTextRef MakeStyledTitle(MenuServices& system, const QString& base, const QStringList& badgeTexts, bool bold,
                              const std::optional<QFont>& font) {
  TextAttributes attributes;
  if (font) attributes.font = bold ? system.BoldFont(*font) : *font;
  StyledTextRef title = system.NewStyledText(base, attributes);
  if (!title) return nullptr;
  for (const QString& text : badgeTexts) {
    TextAttributes badgeAttributes;
    badgeAttributes.attachment = TextBadge(text);
    if (!badgeAttributes.attachment) return nullptr;
    badgeAttributes.baselineOffset = kBadgeBaselineOffset;
    const StyledTextRef gap = system.NewStyledText(kBadgeGap, attributes);
    if (!gap) return nullptr;
    const StyledTextRef badge =
        system.NewStyledText(QString(QChar(kBadgeCharacter)), badgeAttributes);
    if (!badge) return nullptr;
    title->Append(*gap);
    title->Append(*badge);
  }
  return title;
}

// Every opening gives hundreds of items the same few titles: each styled
// title is made once per menu font and shared, as nothing changes one once
// made.
struct TitleKey {
  const MenuServices* system;
  QString base;
  QStringList badgeTexts;
  bool bold;
  std::optional<QFont> font;
  bool operator==(const TitleKey&) const = default;
};
size_t qHash(const TitleKey& key, size_t seed) { return qHashMulti(seed, key.base, key.badgeTexts, key.bold); }
QHash<TitleKey, StyledTextRef> titles;

StyledTextRef StyledTitle(const QString& base, const QStringList& badgeTexts, bool bold) {
  MenuServices& system = Platform::menuServices();
  TitleKey key{&system, base, badgeTexts, bold, system.MenuFont(0)};
  if (const auto known = titles.constFind(key); known != titles.cend()) return *known;
  StyledTextRef title = MakeStyledTitle(system, base, badgeTexts, bold, key.font);
  if (!title) return nullptr;
  if (titles.size() >= 4096) titles.clear();
  return *titles.insert(std::move(key), std::move(title));
}

}  // namespace

void ResetBadges() {
  badges.clear();
  titles.clear();
}

void ApplyResolutionTitle(NativeMenuItem* item, const QString& resolution, const QString& badgeText,
                          bool bold, const QString& prefix) {
  if (!item) return;
  MenuServices& system = Platform::menuServices();
  system.SetItemToolTip(*item, QString());
  const Resolution read = ResolutionFor(resolution);
  const QString base = prefix.isEmpty() ? read.plain : prefix + kSeparator + read.plain;
  QStringList badgeTexts;
  if (read.retina) badgeTexts.append(QStringLiteral("Retina"));
  if (!badgeText.isEmpty()) badgeTexts.append(badgeText);
  QString title = base;
  for (const QString& text : badgeTexts) title += kSeparator + text;
  system.SetItemTitle(*item, title);

  try {
    StyledTextRef styled = StyledTitle(base, badgeTexts, bold);
    // An item set before keeps no styled title of its earlier text, which
    // the menu would show in place of the new plain one.
    if (styled || item->attributedTitle) system.SetItemAttributedTitle(*item, styled);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR("Lumetra resolution badge could not be assigned: " +
                             FailureMessage(e));
    if (item->attributedTitle) item->attributedTitle.reset();
  }
}

NativeImageRef TextBadge(const QString& text) {
  if (text.isEmpty()) return nullptr;
  if (const auto cached = badges.constFind(text); cached != badges.constEnd()) return *cached;
  try {
    const QFont font = BadgeFont();
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    const double measured = QFontMetricsF(font, &scratch).horizontalAdvance(text);
    const int width =
        std::max(kBadgeMinimumWidth, static_cast<int>(std::ceil(measured + kBadgePadding)));
    if (width > kBadgeMaximumWidth)
      throw InvalidArgumentException(QStringLiteral("The badge text is too long to draw."));

    QImage picture(width, kBadgeHeight, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
      throw PlatformException(QStringLiteral("No picture could be made for the badge."));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x66, 0x66, 0x66));
    painter.drawRoundedRect(QRectF(0, 0, width, kBadgeHeight), kBadgeCornerRadius,
                            kBadgeCornerRadius);
    painter.setPen(Qt::white);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &picture);
    const double textWidth = metrics.horizontalAdvance(text);
    painter.drawText(
        QPointF((width - textWidth) / 2, metrics.ascent() + (kBadgeHeight - metrics.height()) / 2),
        text);
    painter.end();

    NativeImageRef image = Platform::menuServices().ImageFromPicture(picture);
    if (!image) throw PlatformException(QStringLiteral("No image could be made of the badge."));
    image->size = QSizeF(width / 2.0, kBadgeHeight / 2.0);
    image->isTemplate = false;
    image->accessibilityDescription = text;
    badges.insert(text, image);
    return image;
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR("Lumetra menu badge could not be rendered: " + FailureMessage(e));
    return nullptr;
  }
}

}  // namespace MenuSymbols
