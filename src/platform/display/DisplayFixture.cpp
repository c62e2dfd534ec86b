/*
 * Turns a JSON description of displays and screens into a Machine and throws at the first thing it
 * does not accept, so a half-filled Machine never reaches the caller. Parse checks the JSON syntax
 * and passes the root object to FromObject, which reads the displays with their modes and then the
 * screens. Free-form property tables go through InformationValue, which calls itself for nested
 * values. The readers are handed a place such as displays[0].modes[2].width for the fault message,
 * and FromObject puts the fixture's name in front of it.
 */
#include "platform/display/DisplayFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <limits>

#include "base/RuntimeException.h"

namespace DisplayFixture {
namespace {

// A fault somewhere in the fixture: the place, then what is wrong.
[[noreturn]] void Fault(const QString& place, const QString& fault) {
  // As this never returns, readers with a result may end in a call to it without a return
  // statement.
  throw InvalidArgumentException(place + QStringLiteral(": ") + fault);
}

QString Member(const QString& place, const QString& key) {
  // The root has an empty place, so its keys appear as "displays" and not ".displays"; deeper down
  // it gives "displays[0].id".
  return place.isEmpty() ? key : place + '.' + key;
}
QString Item(const QString& place, qsizetype index) {
  return place + '[' + QString::number(index) + ']';
}

// A place is spelt out only for a fault: given as its text, or as what makes
// it, for values read by the thousand.
const QString& Spelt(const QString& place) { return place; }
// Takes a callable; for a QString the plain overload above is the better match, so nothing is
// called.
template <class Make>
QString Spelt(const Make& make) {
  return make();
}

// An integer written as a JSON integer or as a "0x…" or decimal text.
template <class Place>
qint64 Integer(const QJsonValue& value, const Place& place) {
  if (value.isDouble()) {
    const QVariant variant = value.toVariant();
    // JSON has a single number type, and the variant's type shows whether the value was held as an
    // integer. One such as 1.5 falls through to the fault at the end. Going by the variant also
    // keeps all 64 bits, which a double could not above 2^53.
    if (variant.metaType().id() == QMetaType::LongLong) return variant.toLongLong();
  }
  if (value.isString()) {
    const QString text = value.toString().trimmed();
    bool ok = false;
    // "0x1F" is cut to "1F" and read as 31. Other text is decimal, so "010" is 10 and not octal.
    const qint64 number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? text.mid(2).toLongLong(&ok, 16)
                              : text.toLongLong(&ok, 10);
    // Also catches an empty text, trailing characters and a number too large for 64 signed bits.
    if (!ok) Fault(Spelt(place), QStringLiteral("expected an integer, found \"%1\"").arg(text));
    return number;
  }
  Fault(Spelt(place), QStringLiteral("expected an integer"));
}

template <class Place>
qint64 IntegerIn(const QJsonValue& value, const Place& place, qint64 low, qint64 high) {
  const qint64 number = Integer(value, place);
  // Both bounds are allowed values. Callers narrow the result afterwards, and without this test
  // 0x100000001 would be cut to 1 in a 32-bit field.
  if (number < low || number > high)
    Fault(Spelt(place), QStringLiteral("%1 is out of range").arg(number));
  return number;
}

template <class Place>
double Real(const QJsonValue& value, const Place& place) {
  // Whole numbers pass too, but unlike in Integer a number written as text is refused.
  if (!value.isDouble()) Fault(Spelt(place), QStringLiteral("expected a number"));
  return value.toDouble();
}

template <class Place>
bool Boolean(const QJsonValue& value, const Place& place) {
  // 0 and 1 are not taken for false and true.
  if (!value.isBool()) Fault(Spelt(place), QStringLiteral("expected true or false"));
  return value.toBool();
}

template <class Place>
QString Text(const QJsonValue& value, const Place& place) {
  if (!value.isString()) Fault(Spelt(place), QStringLiteral("expected a text"));
  return value.toString();
}

QJsonObject Object(const QJsonValue& value, const QString& place) {
  if (!value.isObject()) Fault(place, QStringLiteral("expected an object"));
  return value.toObject();
}

QJsonArray Array(const QJsonValue& value, const QString& place) {
  // An absent key arrives here as undefined and fails as well, which is what makes "displays"
  // obligatory.
  if (!value.isArray()) Fault(place, QStringLiteral("expected an array"));
  return value.toArray();
}

// Refuses keys the reader does not know, so a misspelt one is not silently
// ignored.
void OnlyKeys(const QJsonObject& object, const QString& place, const QSet<QString>& known) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!known.contains(it.key())) Fault(Member(place, it.key()), QStringLiteral("unknown key"));
}

// The fields of a mode, read by the thousand: one walk over the object
// picks them up, and a field's place is only spelt out when it is at fault.
enum ModeField {
  kWidth,
  kHeight,
  kPixelWidth,
  kPixelHeight,
  kRefreshRate,
  kIoFlags,
  kModeId,
  kUsable,
  kEncoding,
  // Not a field but the size of the arrays below, so it has to stay last.
  kModeFieldCount
};
// The order must match ModeField, because a name's position here is used as its field number.
const QLatin1String kModeFieldNames[kModeFieldCount] = {
    QLatin1String("width"),       QLatin1String("height"),      QLatin1String("pixelWidth"),
    QLatin1String("pixelHeight"), QLatin1String("refreshRate"), QLatin1String("ioFlags"),
    QLatin1String("modeId"),      QLatin1String("usable"),      QLatin1String("encoding")};

struct ModeFields {
  // A reference, not a copy, so the text passed in must outlive this object; Mode keeps both
  // within one call.
  const QString& modesPlace;
  qsizetype index;
  QJsonValue values[kModeFieldCount];
  bool present[kModeFieldCount] = {};

  ModeFields(const QJsonObject& object, const QString& modes, qsizetype i)
      : modesPlace(modes), index(i) {
    // Unknown keys are refused in the object's order, before any field is read.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
      const QString key = it.key();
      const auto* name = std::find(std::begin(kModeFieldNames), std::end(kModeFieldNames), key);
      if (name == std::end(kModeFieldNames))
        Fault(Member(Place(), key), QStringLiteral("unknown key"));
      // The distance from the start is the field number: "pixelWidth" is the third name, giving 2,
      // which is kPixelWidth.
      const auto field = name - std::begin(kModeFieldNames);
      if (present[field]) continue;
      present[field] = true;
      values[field] = it.value();
    }
  }

  QString Place() const { return Item(modesPlace, index); }
  // What spells the field's place, should it be at fault.
  auto Where(ModeField field) const {
    // The callable points back to this object, so it must be used while the object lives. Spelt
    // runs it only for a fault, which spares well-formed modes the building of text.
    return [this, field] { return Member(Place(), kModeFieldNames[field]); };
  }
  // A key written with null counts as present: a null width passes this test and is then refused
  // by Integer.
  bool Has(ModeField field) const { return present[field]; }
  qint64 Integer(ModeField field) const {
    // The full name is needed because this method hides the free function of the same name.
    return ::DisplayFixture::Integer(values[field], Where(field));
  }
  qint64 IntegerIn(ModeField field, qint64 low, qint64 high) const {
    return ::DisplayFixture::IntegerIn(values[field], Where(field), low, high);
  }
  double Real(ModeField field) const { return ::DisplayFixture::Real(values[field], Where(field)); }
  bool Boolean(ModeField field) const {
    return ::DisplayFixture::Boolean(values[field], Where(field));
  }
};

SimulatedDisplayModeRef Mode(const QJsonObject& object, const QString& modesPlace,
                             qsizetype index) {
  // The constructor has refused unknown keys by the time it returns, so the lines below deal with
  // known fields only.
  const ModeFields fields(object, modesPlace, index);
  if (!fields.Has(kWidth) || !fields.Has(kHeight))
    Fault(fields.Place(), QStringLiteral("a mode needs a width and a height"));
  DisplayModeData data;
  // Zero and negative sizes are kept: the display model has to cope with them.
  data.width = fields.Integer(kWidth);
  data.height = fields.Integer(kHeight);
  // Without pixel sizes the mode is one pixel per point: a width of 1440 gives a pixelWidth of
  // 1440. The width and height must therefore be read first.
  data.pixelWidth = fields.Has(kPixelWidth) ? fields.Integer(kPixelWidth) : data.width;
  data.pixelHeight = fields.Has(kPixelHeight) ? fields.Integer(kPixelHeight) : data.height;
  // When the key is absent, the default of DisplayModeData stays in force; the same goes for
  // ioFlags and usable.
  if (fields.Has(kRefreshRate)) data.refreshRate = fields.Real(kRefreshRate);
  if (fields.Has(kIoFlags))
    data.ioFlags = static_cast<quint32>(fields.IntegerIn(kIoFlags, 0, 0xFFFFFFFFLL));
  // Without a modeId the mode is numbered by its position, counting from 1: the mode at index 2
  // gets 3.
  data.ioDisplayModeID = static_cast<qint32>(
      fields.Has(kModeId) ? fields.IntegerIn(kModeId, std::numeric_limits<qint32>::min(),
                                             std::numeric_limits<qint32>::max())
                          : index + 1);
  if (fields.Has(kUsable)) data.usableForDesktopGUI = fields.Boolean(kUsable);
  bool hasEncoding = true;
  static const QString kDefaultEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
  data.pixelEncoding = kDefaultEncoding;
  // There are three cases: no key keeps the default encoding, null means the mode has no encoding,
  // and a text is taken as it stands.
  if (fields.Has(kEncoding)) {
    const QJsonValue& encoding = fields.values[kEncoding];
    hasEncoding = !encoding.isNull();
    data.pixelEncoding = hasEncoding ? Text(encoding, fields.Where(kEncoding)) : QString();
  }
  // The flag is passed separately, so that a mode without an encoding can be told from one whose
  // encoding is an empty text.
  return std::make_shared<SimulatedDisplayMode>(std::move(data), hasEncoding);
}

// "line L, column C: <what>" for a place in the text, as an editor counts.
QString AtLineAndColumn(const QByteArray& json, qsizetype offset, const QString& what) {
  // The clamp keeps the view inside the text even for an offset before its start or past its end.
  const QByteArrayView before(json.constData(), std::clamp<qsizetype>(offset, 0, json.size()));
  const qsizetype line = before.count('\n') + 1;
  const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
  return QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(what);
}

SimulatedDisplay Display(const QJsonObject& object, const QString& place) {
  // The names here must agree with flagNames below: one missing here is refused as unknown, and
  // one missing there is accepted but not read.
  static const QSet<QString> kBooleans = {"online",      "main",          "active",
                                          "asleep",      "builtin",       "captured",
                                          "inMirrorSet", "inHWMirrorSet", "alwaysInMirrorSet",
                                          "stereo",      "canSetPalette", "usesOpenGLAcceleration"};
  QSet<QString> known = {"id",
                         "vendor",
                         "model",
                         "serial",
                         "unit",
                         "rotation",
                         "widthMillimeters",
                         "heightMillimeters",
                         "origin",
                         "stableIdentity",
                         "screenName",
                         "currentMode",
                         "modes",
                         "information"};
  known.unite(kBooleans);
  // Runs before a field is read, so a misspelt key is reported as such and not as, say, a missing
  // id.
  OnlyKeys(object, place, known);

  SimulatedDisplay display;
  if (!object.contains(QLatin1String("id"))) Fault(place, QStringLiteral("a display needs an id"));
  // Zero is not a valid id; the range is 1 to the largest unsigned 32-bit number.
  display.id = static_cast<DisplayID>(
      IntegerIn(object.value(QLatin1String("id")), Member(place, "id"), 1, 0xFFFFFFFFLL));

  // Pointers and names are paired by position, so a new flag goes into the same place in both
  // arrays. A key that is absent leaves the member at its default.
  bool* flags[] = {&display.online,      &display.main,          &display.active,
                   &display.asleep,      &display.builtin,       &display.captured,
                   &display.inMirrorSet, &display.inHWMirrorSet, &display.alwaysInMirrorSet,
                   &display.stereo,      &display.canSetPalette, &display.usesOpenGLAcceleration};
  const char* flagNames[] = {"online",      "main",          "active",
                             "asleep",      "builtin",       "captured",
                             "inMirrorSet", "inHWMirrorSet", "alwaysInMirrorSet",
                             "stereo",      "canSetPalette", "usesOpenGLAcceleration"};
  for (size_t i = 0; i < std::size(flags); ++i) {
    const QString key = QLatin1String(flagNames[i]);
    if (object.contains(key)) *flags[i] = Boolean(object.value(key), Member(place, key));
  }

  // Paired by position like the flags; no range is imposed beyond that of a signed 64-bit integer.
  qint64* numbers[] = {&display.vendor, &display.model, &display.serial, &display.unit};
  const char* numberNames[] = {"vendor", "model", "serial", "unit"};
  for (size_t i = 0; i < std::size(numbers); ++i) {
    const QString key = QLatin1String(numberNames[i]);
    if (object.contains(key)) *numbers[i] = Integer(object.value(key), Member(place, key));
  }

  // The same pairing for members that may have a fraction; whole numbers are accepted too.
  double* measures[] = {&display.rotation, &display.widthMillimeters, &display.heightMillimeters};
  const char* measureNames[] = {"rotation", "widthMillimeters", "heightMillimeters"};
  for (size_t i = 0; i < std::size(measures); ++i) {
    const QString key = QLatin1String(measureNames[i]);
    if (object.contains(key)) *measures[i] = Real(object.value(key), Member(place, key));
  }

  if (object.contains(QLatin1String("origin"))) {
    const QString originPlace = Member(place, "origin");
    const QJsonArray origin = Array(object.value(QLatin1String("origin")), originPlace);
    // Checked before the two elements are read, so both indexes exist. The coordinates themselves
    // may be negative.
    if (origin.size() != 2) Fault(originPlace, QStringLiteral("expected [left, top]"));
    display.left = Real(origin[0], Item(originPlace, 0));
    display.top = Real(origin[1], Item(originPlace, 1));
  }
  if (object.contains(QLatin1String("stableIdentity")))
    display.stableIdentity =
        Text(object.value(QLatin1String("stableIdentity")), Member(place, "stableIdentity"));
  if (object.contains(QLatin1String("screenName")))
    display.screenName =
        Text(object.value(QLatin1String("screenName")), Member(place, "screenName"));

  const QString modesPlace = Member(place, "modes");
  // No "modes" key means an empty list, but a null is refused, since Array wants a real array.
  const QJsonArray modes = object.contains(QLatin1String("modes"))
                               ? Array(object.value(QLatin1String("modes")), modesPlace)
                               : QJsonArray();
  display.modes.reserve(modes.size());
  for (qsizetype i = 0; i < modes.size(); ++i) {
    const QJsonValue mode = modes[i];
    // An element that is an object skips spelling out its place, which matters for long lists.
    // Object is called just for the others, to raise the fault.
    display.modes.append(
        Mode(mode.isObject() ? mode.toObject() : Object(mode, Item(modesPlace, i)), modesPlace, i));
  }

  // Has to come after the modes, whose number sets the upper bound: with three modes, 0 to 2 are
  // allowed. With none the bound is -1, so any number is refused. Null means no current mode and
  // is stored as -1.
  if (object.contains(QLatin1String("currentMode"))) {
    const QJsonValue current = object.value(QLatin1String("currentMode"));
    display.currentMode = current.isNull()
                              ? -1
                              : static_cast<int>(IntegerIn(current, Member(place, "currentMode"), 0,
                                                           display.modes.size() - 1));
  } else if (!display.modes.isEmpty()) {
    // With modes but no "currentMode" key, the first mode is the current one.
    display.currentMode = 0;
  }

  if (object.contains(QLatin1String("information"))) {
    const QString infoPlace = Member(place, "information");
    const QJsonValue information = object.value(QLatin1String("information"));
    // Null has the same effect as leaving the key out: the member keeps its default.
    if (!information.isNull()) {
      // Object comes first because InformationValue by itself would also accept a bare number,
      // text or list.
      display.information =
          DictionaryFrom(InformationValue(Object(information, infoPlace), infoPlace));
    }
  }
  return display;
}

std::optional<QList<ScreenRef>> Screens(const QJsonObject& root) {
  // The result tells three cases apart: no key gives no value at all, null gives an empty list,
  // and an array gives its screens.
  if (!root.contains(QLatin1String("screens"))) return std::nullopt;
  const QJsonValue value = root.value(QLatin1String("screens"));
  if (value.isNull()) return QList<ScreenRef>{};
  const QJsonArray array = Array(value, QStringLiteral("screens"));
  QList<ScreenRef> screens;
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QString place = Item(QStringLiteral("screens"), i);
    if (array[i].isNull()) {
      // A null element keeps its place as a null reference, so the screens after it keep their
      // index.
      screens.append(nullptr);
      continue;
    }
    const QJsonObject object = Object(array[i], place);
    OnlyKeys(object, place, {"description", "name"});
    // An absent key reads as undefined, which is treated like null: the screen then gets an empty
    // DictionaryRef.
    const QJsonValue description = object.value(QLatin1String("description"));
    const DictionaryRef dictionary =
        description.isNull() || description.isUndefined()
            ? DictionaryRef()
            : DictionaryFrom(InformationValue(Object(description, Member(place, "description")),
                                              Member(place, "description")));
    const QString name = object.contains(QLatin1String("name"))
                             ? Text(object.value(QLatin1String("name")), Member(place, "name"))
                             : QString();
    screens.append(std::make_shared<PlainScreen>(dictionary, name));
  }
  return screens;
}

}  // namespace

QVariant InformationValue(const QJsonValue& value, const QString& place) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QVariant();
    case QJsonValue::Bool:
      return value.toBool();
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double: {
      const QVariant variant = value.toVariant();
      // Keeps whole numbers as 64-bit integers and the others as doubles, so the type in the
      // resulting variant depends on the number.
      if (variant.metaType().id() == QMetaType::LongLong) return variant.toLongLong();
      return value.toDouble();
    }
    case QJsonValue::Array: {
      QVariantList list;
      const QJsonArray array = value.toArray();
      for (qsizetype i = 0; i < array.size(); ++i)
        list.append(InformationValue(array[i], Item(place, i)));
      return list;
    }
    case QJsonValue::Object: {
      const QJsonObject object = value.toObject();
      // The "$" forms count only when they are the sole key. {"$data": "AQI="} becomes the two
      // bytes 1 and 2, but with a second key beside it the object is read as an ordinary
      // dictionary.
      if (object.size() == 1) {
        const QString key = object.begin().key();
        const QJsonValue inner = object.begin().value();
        if (key == QLatin1String("$data")) {
          // Without the abort option, characters outside the Base64 alphabet would be skipped and
          // a typing error would go unnoticed.
          const auto decoded = QByteArray::fromBase64Encoding(
              Text(inner, Member(place, key)).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
          if (!decoded) Fault(Member(place, key), QStringLiteral("not valid Base64"));
          return *decoded;
        }
        // Forces a double where a plain number would become an integer: {"$double": 60} gives 60
        // as a double.
        if (key == QLatin1String("$double")) return Real(inner, Member(place, key));
        if (key == QLatin1String("$bundle"))
          return QVariant::fromValue(
              DisplayBundleRef(std::make_shared<DisplayBundle>(Text(inner, Member(place, key)))));
      }
      // Any other object, an empty one included, becomes a dictionary whose values are converted
      // in the same way, to any depth.
      DictionaryRef dictionary = NewDictionary();
      for (auto it = object.begin(); it != object.end(); ++it)
        dictionary->SetValue(it.key(), InformationValue(it.value(), Member(place, it.key())));
      return ToVariant(dictionary);
    }
  }
  return QVariant();
}

Machine Parse(const QByteArray& json, const QString& fixtureName) {
  const QString prefix = QStringLiteral("Display fixture %1: ").arg(fixtureName);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // Syntax errors are the one kind reported by line and column; later faults name a place in the
  // structure instead.
  if (error.error != QJsonParseError::NoError) {
    throw InvalidArgumentException(prefix +
                                   AtLineAndColumn(json, error.offset, error.errorString()));
  }
  // A top-level array is well-formed JSON and gets past the parser, so it needs a test of its own.
  if (!document.isObject())
    throw InvalidArgumentException(prefix + QStringLiteral("top level: expected an object"));
  // Left outside any catch, because FromObject adds the prefix itself and a second one would
  // repeat the fixture's name.
  return FromObject(document.object(), fixtureName);
}

Machine FromObject(const QJsonObject& root, const QString& fixtureName) {
  const QString prefix = QStringLiteral("Display fixture %1: ").arg(fixtureName);
  try {
    OnlyKeys(root, QString(), {"machine", "displays", "screens"});
    Machine machine;
    const QJsonArray displays =
        Array(root.value(QLatin1String("displays")), QStringLiteral("displays"));
    QSet<DisplayID> ids;
    for (qsizetype i = 0; i < displays.size(); ++i) {
      const QString place = Item(QStringLiteral("displays"), i);
      SimulatedDisplay display = Display(Object(displays[i], place), place);
      // The second display with an id is the one blamed: if the first two share id 1, the fault is
      // at displays[1].id.
      if (ids.contains(display.id))
        Fault(Member(place, "id"), QStringLiteral("%1 is used twice").arg(display.id));
      // The id is noted before the display is moved into the list, after which its members should
      // not be read.
      ids.insert(display.id);
      machine.displays.append(std::move(display));
    }
    machine.screens = Screens(root);
    return machine;
  } catch (const InvalidArgumentException& e) {
    // Readers below know the place but not the fixture, so the name is added here, as in "Display
    // fixture laptop: displays[0].id: expected an integer". Exceptions of unrelated types pass
    // through unchanged.
    throw InvalidArgumentException(prefix + e.Message());
  }
}

}  // namespace DisplayFixture
