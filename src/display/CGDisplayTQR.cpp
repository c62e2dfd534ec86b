/*
 * Builds a display snapshot by asking the system display for its names, metadata, flags, sizes and
 * identity numbers, then looks up the user's custom name under keys made from those numbers. The
 * constructor drives the private readers in a fixed order, since the later ones use fields the
 * earlier ones fill. Names, metadata and modes are optional: their failures are logged and leave
 * gaps or fallbacks. The current mode is not stored but asked of the system again on each call.
 */
#include "display/CGDisplayTQR.h"

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/DisplayModelSettings.h"
#include "display/MetadataValues.h"
#include "foundation/ObjectMemo.h"

CGDisplayTQR::CGDisplayTQR(SystemDisplayRef source, ModeReading modes)
    : AdditionalValues(NewDictionary()) {
  if (!source) return;
  xSourceDisplay = source;
  // Set before the names are read, because ReadLocalizedName finds this display's screen by
  // comparing against Handle.
  Handle = static_cast<qint64>(source->ID());

  ReadLocalizedName();

  try {
    ReadDisplayMetadata(source->InformationDictionary());
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to read optional display metadata: ") +
                             FailureMessage(e));
  }

  // The deferred reader captures the shared source and not this object, so it keeps the system
  // display alive until the list is asked for and does not depend on the snapshot's address.
  if (modes == ModeReading::Now)
    AvailableModes = ReadModes(source);
  else
    AvailableModes = DisplayModeList::ReadWhenAsked([source] { return ReadModes(source); });
  // From here on nothing is caught: a flag, number or measure that raises ends the construction,
  // and UpdateInternalDisplayDB then leaves the display out of its list.
  CanSetPalette = source->Flag(DisplayFlag::CanSetPalette);
  Handle = static_cast<qint64>(source->ID());
  IsActive = source->Flag(DisplayFlag::Active);
  IsAlwaysInMirrorSet = source->Flag(DisplayFlag::AlwaysInMirrorSet);
  IsAsleep = source->Flag(DisplayFlag::Asleep);
  IsBuiltin = source->Flag(DisplayFlag::Builtin);
  IsCaptured = source->Flag(DisplayFlag::Captured);
  IsInHWMirrorSet = source->Flag(DisplayFlag::InHWMirrorSet);
  IsInMirrorSet = source->Flag(DisplayFlag::InMirrorSet);
  IsMain = source->Flag(DisplayFlag::Main);
  IsOnline = source->Flag(DisplayFlag::Online);
  IsStereo = source->Flag(DisplayFlag::Stereo);
  ModelNumber = source->Number(DisplayNumber::Model);
  Rotation = source->Measure(DisplayMeasure::Rotation);
  ScreenSizeHeightMilimeters = source->Measure(DisplayMeasure::PhysicalHeight);
  ScreenSizeWidthMilimeters = source->Measure(DisplayMeasure::PhysicalWidth);
  SerialNumber = source->Number(DisplayNumber::Serial);
  UnitNumber = source->Number(DisplayNumber::Unit);
  UsesOpenGLAcceleration = source->Flag(DisplayFlag::UsesOpenGLAcceleration);
  VendorNumber = source->Number(DisplayNumber::Vendor);

  // Last resort once both name sources have had their turn: a display with Handle 3 becomes
  // "Display 3".
  if (DisplayProductName.isEmpty())
    DisplayProductName = QStringLiteral("Display ") + QString::number(Handle);

  // Has to follow the vendor, model and serial numbers and the metadata, as the lookup keys are
  // built from them.
  ReadCustomName();
}

void CGDisplayTQR::ReadLocalizedName() {
  try {
    const std::optional<QList<ScreenRef>> screens = Platform::displayServices().Screens();
    if (!screens) return;
    for (const ScreenRef& screen : *screens) {
      if (!screen) continue;
      // Caught per screen, so that one unreadable description does not end the search before the
      // matching screen is reached.
      try {
        const DictionaryRef description = screen->DeviceDescription();
        if (!description || !description->HasKey(kScreenNumberKey)) continue;
        if (MetadataValues::Integer(description->Value(kScreenNumberKey)) == Handle) {
          DisplayProductName = screen->LocalizedName();
          break;
        }
      } catch (const std::exception& e) {
        CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: ignored optional screen metadata: ") +
                                 FailureMessage(e));
      }
    }
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to read localized display names: ") +
                             FailureMessage(e));
  }
}

QList<CGDisplayModeRef> CGDisplayTQR::ReadModes(const SystemDisplayRef& source) {
  QList<CGDisplayModeRef> found;
  try {
    DictionaryRef options = NewDictionary();
    // SystemMode in the engine lists modes with this same option; if the two differed, a mode
    // offered here might not be found again when it is applied.
    options->SetValue(QStringLiteral("kCGDisplayResolution"), true);
    if (const std::optional<QList<DisplayModeRef>> modes = source->AllModes(options)) {
      found.reserve(modes->size());
      for (const DisplayModeRef& entry : *modes) {
        if (!entry) continue;
        try {
          if (entry->Width() <= 0 || entry->Height() <= 0) continue;
          found.append(std::make_shared<CGDisplayModeTQR>(entry));
        } catch (const std::exception& e) {
          CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: ignored an unreadable display mode: ") +
                                   FailureMessage(e));
        }
      }
    }
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display mode enumeration unavailable: ") +
                             FailureMessage(e));
  }
  // Reached with an empty list also when enumeration raised or every entry was skipped, so a
  // running display still offers one mode. The list stays empty if the current mode cannot be read
  // either.
  if (found.isEmpty()) {
    if (CGDisplayModeRef current = ReadCurrentMode(source)) found.append(current);
  }
  return found;
}

void CGDisplayTQR::ReadCustomName() {
  const QString uniqueID = GetUniqueID();
  const DictionaryRef names = DisplayModelSettings::CustomDisplayNames();
  if (!names || uniqueID.isEmpty()) return;
  // An entry under the unique ID wins even when its text is empty; DisplayName then shows the
  // product name.
  if (names->HasKey(uniqueID)) {
    CustomDisplayName = MetadataValues::StringValue(names->Value(uniqueID));
    return;
  }
  QStringList parts;
  // This key differs from the unique ID when a number is missing: vendor 1552, model 41001 and
  // serial 0 give "1552x41001" here, while GetUniqueID returns IODisplayPrefsKey.
  for (qint64 number : {VendorNumber, ModelNumber, SerialNumber})
    if (number > 0) parts.append(QString::number(number));
  const QString numberKey = parts.join('x');
  if (!numberKey.isEmpty() && names->HasKey(numberKey))
    CustomDisplayName = MetadataValues::StringValue(names->Value(numberKey));
}

CGDisplayTQR::~CGDisplayTQR() { ObjectMemos::Forget(this); }

// The serial number decides: without a valid one, vendor and model could not tell two equal
// monitors apart, so the preferences key is used. Vendor 1552, model 41001, serial 7 give
// "1552x41001x7"; an invalid vendor is dropped, giving "41001x7". Custom names are looked up by
// this text and SameDisplay compares it, so a changed format would lose stored names.
QString CGDisplayTQR::GetUniqueID() const {
  if (!IsValidNumber(SerialNumber)) return IODisplayPrefsKey;
  QStringList parts;
  if (IsValidNumber(VendorNumber)) parts.append(QString::number(VendorNumber));
  if (IsValidNumber(ModelNumber)) parts.append(QString::number(ModelNumber));
  parts.append(QString::number(SerialNumber));
  return parts.join('x');
}

QString CGDisplayTQR::DisplayName() const {
  return CustomDisplayName.isEmpty() ? DisplayProductName : CustomDisplayName;
}

CGDisplayModeRef CGDisplayTQR::CurrentMode() const { return ReadCurrentMode(xSourceDisplay); }

CGDisplayModeRef CGDisplayTQR::ReadCurrentMode(const SystemDisplayRef& source) {
  if (!source) return nullptr;
  try {
    // Asks the system now and not the IsOnline field, which keeps the state at construction.
    if (!source->IsOnline()) return nullptr;
    const DisplayModeRef handle = source->CurrentMode();
    if (!handle) return nullptr;
    return std::make_shared<CGDisplayModeTQR>(handle);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: current display mode unavailable: ") +
                             FailureMessage(e));
    return nullptr;
  }
}
