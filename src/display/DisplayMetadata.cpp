// CGDisplayTQR::ReadDisplayMetadata: the entries of a display's information
// dictionary taken over into the display object.

#include <QHash>
#include <variant>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "display/CGDisplayTQR.h"
#include "display/DisplayModelSettings.h"
#include "display/MetadataValues.h"

namespace {

using Target = std::variant<double CGDisplayTQR::*, qint64 CGDisplayTQR::*, bool CGDisplayTQR::*,
                            QString CGDisplayTQR::*>;

// Names compare without regard to case, as every program text does.
const QHash<QString, Target>& KeyTable() {
  // Built at the first call and kept for the run, so the references and iterators handed out stay
  // valid. The type of each member pointer selects the alternative of Target, and with it the
  // conversion ReadKnownEntry applies.
  static const QHash<QString, Target> table = [] {
    const std::pair<const char*, Target> entries[] = {
        {"DisplayBlueGamma", &CGDisplayTQR::DisplayBlueGamma},
        {"DisplayBluePointX", &CGDisplayTQR::DisplayBluePointX},
        {"DisplayBluePointY", &CGDisplayTQR::DisplayBluePointY},
        {"DisplayFixedPixelFormat", &CGDisplayTQR::DisplayFixedPixelFormat},
        {"DisplayGammaChannels", &CGDisplayTQR::DisplayGammaChannels},
        {"DisplayGammaEntryCount", &CGDisplayTQR::DisplayGammaEntryCount},
        {"DisplayGammaEntrySize", &CGDisplayTQR::DisplayGammaEntrySize},
        {"DisplayGreenGamma", &CGDisplayTQR::DisplayGreenGamma},
        {"DisplayGreenPointX", &CGDisplayTQR::DisplayGreenPointX},
        {"DisplayGreenPointY", &CGDisplayTQR::DisplayGreenPointY},
        {"DisplayHorizontalImageSize", &CGDisplayTQR::DisplayHorizontalImageSize},
        {"DisplayProductID", &CGDisplayTQR::DisplayProductID},
        {"DisplayRedGamma", &CGDisplayTQR::DisplayRedGamma},
        {"DisplayRedPointX", &CGDisplayTQR::DisplayRedPointX},
        {"DisplayRedPointY", &CGDisplayTQR::DisplayRedPointY},
        {"DisplaySubPixelLayout", &CGDisplayTQR::DisplaySubPixelLayout},
        {"DisplayVendorID", &CGDisplayTQR::DisplayVendorID},
        {"DisplayVerticalImageSize", &CGDisplayTQR::DisplayVerticalImageSize},
        {"DisplayViewAngleAffectsGamma", &CGDisplayTQR::DisplayViewAngleAffectsGamma},
        {"DisplayWeekManufacture", &CGDisplayTQR::DisplayWeekManufacture},
        {"DisplayWhiteGamma", &CGDisplayTQR::DisplayWhiteGamma},
        {"DisplayWhitePointX", &CGDisplayTQR::DisplayWhitePointX},
        {"DisplayWhitePointY", &CGDisplayTQR::DisplayWhitePointY},
        {"DisplayYearManufacture", &CGDisplayTQR::DisplayYearManufacture},
        {"graphic-options", &CGDisplayTQR::GraphicOptions},
        {"IODisplayHasBacklight", &CGDisplayTQR::IODisplayHasBacklight},
        {"IODisplayIsDigital", &CGDisplayTQR::IODisplayIsDigital},
        {"IODisplayLocation", &CGDisplayTQR::IODisplayLocation},
        {"display-resolution-preview-icon", &CGDisplayTQR::DisplayIconPath},
        {"IODisplayPrefsKey", &CGDisplayTQR::IODisplayPrefsKey},
        {"IOFBTransform", &CGDisplayTQR::IOFBTransform},
        {"IOGFlags", &CGDisplayTQR::IOGFlags},
    };
    QHash<QString, Target> result;
    // The hash compares exactly, so names are stored in lower case and looked up the same way:
    // "IOGFlags" and "iogflags" both find the entry "iogflags".
    for (const auto& [name, target] : entries)
      result.insert(QString::fromLatin1(name).toLower(), target);
    return result;
  }();
  return table;
}

// Entries named here vanish without a trace: they reach no field, no log line and not
// AdditionalValues. The test runs before the table lookup, so a name in both places would be
// dropped.
bool IsDropped(const QString& name) {
  static const QStringList kDropped = {"AppleDisplayType",
                                       "AppleSense",
                                       "trng",
                                       "drng",
                                       "DisplaySerialNumber",
                                       "DisplayBrightnessAffectsGamma",
                                       "DisplayGammaTable",
                                       "dmdg",
                                       "IODisplayConnectFlags",
                                       "IODisplayEDID",
                                       "scale-resolutions"};
  return TextIndexOf(kDropped, name) >= 0;
}

// The name of an entry as text; only texts and numbers can be names.
QString EntryName(const QVariant& key) { return MetadataValues::Text(key); }

}  // namespace

// True means the entry is dealt with, even if no field changed; false sends it on to
// AdditionalValues. A value that cannot be converted raises, and ReadDisplayMetadata catches that
// for the single entry.
bool CGDisplayTQR::ReadKnownEntry(const QString& name, const QVariant& value) {
  if (TextEquals(name, QStringLiteral("DisplayProductName"))) {
    if (const DictionaryRef byLocale = DictionaryFrom(value)) {
      // A name already set is kept. Otherwise the en_US text is preferred, and the dictionary's
      // first value is used when that is absent or empty: with only de_DE → "Farb-LCD" the name
      // becomes "Farb-LCD".
      QString text = byLocale->HasKey(QStringLiteral("en_US"))
                         ? MetadataValues::Text(byLocale->Value(QStringLiteral("en_US")))
                         : QString();
      if (DisplayProductName.isEmpty()) {
        if (text.isEmpty() && byLocale->KeyCount() > 0)
          text = MetadataValues::Text(byLocale->ValueAt(0));
        DisplayProductName = text;
      }
    } else if (DisplayProductName.isEmpty()) {
      DisplayProductName = MetadataValues::Text(value);
    }
    return true;
  }
  if (TextEquals(name, QStringLiteral("DisplayBundle"))) {
    // The stored type must match exactly, and a null bundle is refused like a wrong type, so an
    // existing DisplayBundle is never overwritten with null.
    const DisplayBundleRef bundle = value.metaType() == QMetaType::fromType<DisplayBundleRef>()
                                        ? value.value<DisplayBundleRef>()
                                        : nullptr;
    if (!bundle)
      throw TypeMismatchException(QStringLiteral("expected the display's bundle, found ") +
                                  value.typeName());
    DisplayBundle = bundle;
    return true;
  }
  const auto it = KeyTable().constFind(name.toLower());
  if (it == KeyTable().constEnd()) return false;
  std::visit(
      [&](auto member) {
        using Type = std::remove_reference_t<decltype(this->*member)>;
        // The conversion is chosen at compile time from the member's type. A further alternative
        // in Target needs its own branch, because the last one treats whatever is left as text.
        if constexpr (std::is_same_v<Type, double>)
          this->*member = MetadataValues::Double(value);
        else if constexpr (std::is_same_v<Type, qint64>)
          this->*member = MetadataValues::Integer(value);
        else if constexpr (std::is_same_v<Type, bool>)
          this->*member = MetadataValues::Boolean(value);
        else
          this->*member = MetadataValues::Text(value);
      },
      *it);
  // Noted only after the assignment, so an entry whose conversion raised is not listed as read.
  // The noted name is the lower-case one from the table. The product name and the bundle return
  // earlier and are not noted here.
  ReadEntries.insert(it.key());
  return true;
}

void CGDisplayTQR::ReadDisplayMetadata(const DictionaryRef& info) {
  if (!info) return;
  // Names and values are paired by index, which relies on both lists having the same order and
  // length.
  const QList<QVariant> names = info->Keys();
  const QList<QVariant> values = info->Values();
  for (qsizetype i = 0; i < names.size(); ++i) {
    // Stands in the log line when the name itself cannot be turned into text.
    QString logName = QStringLiteral("unknown");
    // The try block is inside the loop so that one unusable entry is logged and the rest are still
    // read.
    try {
      if (MetadataValues::IsNull(names[i])) continue;
      const QString name = EntryName(names[i]);
      logName = name;
      const QVariant& value = values[i];
      // A null value leaves the field as it was rather than resetting it.
      if (MetadataValues::IsNull(value)) continue;
      if (IsDropped(name)) continue;
      if (ReadKnownEntry(name, value)) continue;
      // Debug mode affects only the log line; the entry is kept below either way, as text and
      // under the spelling it came with.
      if (DisplayModelSettings::DebuggingEnabled())
        CoreBasicUI::DebugLogTQR(QStringLiteral("Unknown CGDisplayTQR key: ") + name);
      AdditionalValues->SetValue(name, MetadataValues::StringValue(value));
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: ignored unsupported display metadata ") +
                               logName + ": " + FailureMessage(e));
    }
  }
}
