// The titles of resolution items and their drawn badges.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <exception>
#include <utility>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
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

}  // namespace

// What one resolution item shows: the plain title and the runs of the
// styled one.
struct ResolutionTitle {
  QString base;  // the name and the resolution without its "HiDPI" remark
  QStringList badgeTexts;
  QString title;  // the base and the badge texts, for menus without styles
  // The styled title, plain and bold, as made for a menu font.
  struct Styled {
    const MenuServices* system = nullptr;
    std::optional<QFont> font;
    StyledTextRef text;
  } styled[2];
};

namespace {

ResolutionTitleRef MakeTitleTexts(const QString& resolution, const QString& badgeText,
                                  const QString& prefix) {
  bool hiDpi = false;
  QString plain = resolution;
  if (resolution.contains(QLatin1String("HiDPI"), Qt::CaseInsensitive)) {
    for (const char* mark : {"(HiDPI)", "(HiDPI; ", "; HiDPI)"})
      if (resolution.contains(QLatin1String(mark), Qt::CaseInsensitive)) hiDpi = true;
    plain.replace(QLatin1String(" (HiDPI)"), QString(), Qt::CaseInsensitive);
    plain.replace(QLatin1String("(HiDPI)"), QString(), Qt::CaseInsensitive);
    plain.replace(QLatin1String("(HiDPI; "), QLatin1String("("), Qt::CaseInsensitive);
    plain.replace(QLatin1String("; HiDPI)"), QLatin1String(")"), Qt::CaseInsensitive);
  }
  plain = plain.trimmed();
  auto texts = std::make_shared<ResolutionTitle>();
  texts->base = prefix.isEmpty() ? plain : prefix + kSeparator + plain;
  if (hiDpi) texts->badgeTexts.append(QStringLiteral("HiDPI"));
  if (!badgeText.isEmpty()) texts->badgeTexts.append(badgeText);
  texts->title = texts->base;
  for (const QString& text : texts->badgeTexts) texts->title += kSeparator + text;
  return texts;
}

// Every opening gives hundreds of items the same few titles: each is made
// once and its styled form shared, as nothing changes one once made.
struct TitleKey {
  QString resolution, badgeText, prefix;
  bool operator==(const TitleKey&) const = default;
};
size_t qHash(const TitleKey& key, size_t seed) {
  return qHashMulti(seed, key.resolution, key.badgeText, key.prefix);
}
QHash<TitleKey, ResolutionTitleRef> titles;

// The menu font of the innermost living scope: asked for once, and its
// failure, if any, given again to every title.
struct FontOfScope {
  bool read = false;
  std::optional<QFont> font;
  std::exception_ptr failure;
};
FontOfScope* sScopeFont = nullptr;

std::optional<QFont> TitleFont(MenuServices& system) {
  if (!sScopeFont) return system.MenuFont(0);
  if (!sScopeFont->read) {
    sScopeFont->read = true;
    try {
      sScopeFont->font = system.MenuFont(0);
    } catch (...) {
      sScopeFont->failure = std::current_exception();
    }
  }
  if (sScopeFont->failure) std::rethrow_exception(sScopeFont->failure);
  return sScopeFont->font;
}

// The styled title, or null when one of its runs cannot be made.
StyledTextRef MakeStyledTitle(MenuServices& system, const QString& base,
                              const QStringList& badgeTexts, bool bold,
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

}  // namespace

// A scope inside another one keeps the outer one's font.
TitleFontScope::TitleFontScope() : mOwner(!sScopeFont) {
  if (mOwner) sScopeFont = new FontOfScope();
}
TitleFontScope::~TitleFontScope() {
  if (mOwner) delete std::exchange(sScopeFont, nullptr);
}

void ResetBadges() {
  badges.clear();
  titles.clear();
}

ResolutionTitleRef ResolutionTitleOf(const QString& resolution, const QString& badgeText,
                                     const QString& prefix) {
  TitleKey key{resolution, badgeText, prefix};
  if (const auto known = titles.constFind(key); known != titles.cend()) return *known;
  // Handles held elsewhere stay valid when the table starts over.
  if (titles.size() >= 4096) titles.clear();
  return *titles.insert(std::move(key), MakeTitleTexts(resolution, badgeText, prefix));
}

void ApplyResolutionTitle(NativeMenuItem* item, const QString& resolution, const QString& badgeText,
                          bool bold, const QString& prefix) {
  if (!item) return;
  ApplyResolutionTitle(item, ResolutionTitleOf(resolution, badgeText, prefix), bold);
}

void ApplyResolutionTitle(NativeMenuItem* item, const ResolutionTitleRef& texts, bool bold) {
  if (!item || !texts) return;
  MenuServices& system = Platform::menuServices();
  system.SetItemToolTip(*item, QString());
  system.SetItemTitle(*item, texts->title);

  try {
    std::optional<QFont> font = TitleFont(system);
    ResolutionTitle::Styled& styled = texts->styled[bold ? 1 : 0];
    if (!styled.text || styled.system != &system || styled.font != font) {
      styled.text = MakeStyledTitle(system, texts->base, texts->badgeTexts, bold, font);
      styled.system = &system;
      styled.font = std::move(font);
    }
    // An item set before keeps no styled title of its earlier text, which
    // the menu would show in place of the new plain one.
    if (styled.text || item->attributedTitle) system.SetItemAttributedTitle(*item, styled.text);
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
