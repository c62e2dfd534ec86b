/*
 * Reads loosely typed dictionary values as integers, doubles, Booleans or texts. Each reader picks
 * its path by the value's exact metatype, tries number or text forms where it allows them, and
 * otherwise ends in Mismatch, which throws. PrefsKey joins the null test and the text reader for
 * one entry.
 */
#include "display/MetadataValues.h"

#include <QStringList>
#include <cmath>
#include <limits>

#include "base/Dictionary.h"
#include "base/RuntimeException.h"
#include "foundation/UniversalExtension.h"
#include "platform/display/DisplayServices.h"

namespace MetadataValues {
namespace {

// Bool is not in the list, so Integer and Double raise for a Boolean instead of reading it as 0 or
// 1.
bool IsIntegerType(int id) {
  switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool IsRealType(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

// Being noreturn, it lets the readers end in this call without a return value.
[[noreturn]] void Mismatch(const char* wanted, const QVariant& value) {
  throw TypeMismatchException(
      QStringLiteral("expected %1, found %2")
          .arg(QLatin1String(wanted), value.isValid() ? QString::fromLatin1(value.typeName())
                                                      : QStringLiteral("nothing")));
}

}  // namespace

bool IsNull(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return true;
  // A variant holding a null reference is itself valid, so the reference has to be taken out and
  // tested.
  if (value.metaType() == QMetaType::fromType<DictionaryRef>())
    return !value.value<DictionaryRef>();
  if (value.metaType() == QMetaType::fromType<DisplayBundleRef>())
    return !value.value<DisplayBundleRef>();
  return false;
}

qint64 Integer(const QVariant& value) {
  const int id = value.metaType().id();
  if (id == QMetaType::ULongLong) {
    // Handled apart because a plain conversion would wrap to a negative number:
    // 9223372036854775807 passes, 9223372036854775808 raises.
    const qulonglong number = value.toULongLong();
    if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
      Mismatch("a 64-bit integer", value);
    return static_cast<qint64>(number);
  }
  if (IsIntegerType(id)) return value.toLongLong();
  if (IsRealType(id)) {
    const double number = value.toDouble();
    // 3.0 reads as 3, while 3.5, infinity and NaN raise. The bound lies below 2^63, about 9.22e18,
    // which keeps the cast below within range.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e18)
      Mismatch("a whole number", value);
    return static_cast<qint64>(number);
  }
  if (id == QMetaType::QString) {
    const QString text = value.toString().trimmed();
    bool ok = false;
    // " 0x1F " is trimmed, loses its prefix and reads as 31 in base 16. Without the prefix the
    // base is fixed at 10, so "010" is 10, not an octal 8.
    const qint64 number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toLongLong(&ok, 16)
                              : text.toLongLong(&ok, 10);
    if (ok) return number;
  }
  Mismatch("an integer", value);
}

double Double(const QVariant& value) {
  const int id = value.metaType().id();
  if (IsIntegerType(id) || IsRealType(id)) return value.toDouble();
  if (id == QMetaType::QString) {
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (ok) return number;
  }
  Mismatch("a number", value);
}

bool Boolean(const QVariant& value) {
  const int id = value.metaType().id();
  if (id == QMetaType::Bool) return value.toBool();
  if (IsIntegerType(id)) {
    const qint64 number = value.toLongLong();
    // Other integers, such as 2, fall through to the mismatch; so does a real 1.0, which has no
    // branch here.
    if (number == 0 || number == 1) return number == 1;
  }
  if (id == QMetaType::QString) {
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1"))
      return true;
    if (text == QLatin1String("false") || text == QLatin1String("no") || text == QLatin1String("0"))
      return false;
  }
  Mismatch("a Boolean", value);
}

QString Text(const QVariant& value) {
  const int id = value.metaType().id();
  if (id == QMetaType::QString || IsIntegerType(id) || IsRealType(id) || id == QMetaType::Bool)
    return StringValue(value);
  Mismatch("a text", value);
}

QString StringValue(const QVariant& value) {
  if (IsNull(value)) return {};
  // The program's readable text knows no display bundles: they read as their path.
  if (value.metaType() == QMetaType::fromType<DisplayBundleRef>())
    return value.value<DisplayBundleRef>()->Path();
  return UniversalExtension::StringValueTQR(value, true);
}

QString PrefsKey(const DictionaryRef& information) {
  if (!information) return {};
  // A missing entry yields the null default text and so reads as empty, like a null value. A list
  // or other value that Text refuses still raises to the caller.
  const QVariant value = information->Lookup(QStringLiteral("IODisplayPrefsKey"), QString());
  return IsNull(value) ? QString() : Text(value);
}

}  // namespace MetadataValues
