#pragma once
// A snapshot of one online display, read from the system in one go: its ID,
// state flags and physical size, its information dictionary, product and
// custom names, and its modes (those at once or when first asked for). Never
// refreshed: the next rebuild makes new objects. Only UniqueUD and
// CustomDisplayName are written after construction.

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "base/Dictionary.h"
#include "display/CGDisplayModeTQR.h"
#include "display/DisplayModeList.h"
#include "platform/display/SystemDisplay.h"

class CGDisplayTQR;
using CGDisplayRef = std::shared_ptr<CGDisplayTQR>;

class CGDisplayTQR {
 public:
  enum class ModeReading { Now, WhenFirstAsked };
  // Reads everything, the modes when `modes` says; a failure it does not
  // handle itself raises. A null source gives an empty object.
  explicit CGDisplayTQR(SystemDisplayRef source = nullptr, ModeReading modes = ModeReading::Now);
  // What the menu's memos remember for this display goes with it.
  virtual ~CGDisplayTQR();

  // A fresh mode object for the current mode, asked of the system each time;
  // null when the display is offline or has none.
  virtual CGDisplayModeRef CurrentMode() const;
  // The key of custom names and the base of the stable display key; empty
  // when there is none.
  virtual QString GetUniqueID() const;
  virtual QString DisplayName() const;

  double DisplayBluePointY = 0;
  double DisplayGreenPointX = 0;
  double DisplayRedPointX = 0;
  double DisplayGreenGamma = 0;
  qint64 IOGFlags = 0;
  double DisplayWhitePointY = 0;
  qint64 DisplaySubPixelLayout = 0;
  double DisplayRedPointY = 0;
  qint64 DisplayGammaEntryCount = 0;
  qint64 IOFBTransform = 0;
  QString DisplayProductName;
  qint64 DisplayProductID = 0;
  QString IODisplayLocation;
  qint64 DisplayGammaEntrySize = 0;
  qint64 DisplayGammaChannels = 0;
  bool DisplayFixedPixelFormat = false;
  QString IODisplayPrefsKey;
  double DisplayBluePointX = 0;
  bool DisplayViewAngleAffectsGamma = false;
  qint64 DisplayVendorID = 0;
  qint64 GraphicOptions = 0;
  double DisplayWhitePointX = 0;
  double DisplayBlueGamma = 0;
  DisplayBundleRef DisplayBundle;
  bool IODisplayIsDigital = false;
  qint64 DisplayYearManufacture = 0;
  qint64 DisplayVerticalImageSize = 0;
  bool IODisplayHasBacklight = false;
  qint64 DisplayHorizontalImageSize = 0;
  double DisplayGreenPointY = 0;
  double DisplayRedGamma = 0;
  qint64 DisplayWeekManufacture = 0;
  double DisplayWhiteGamma = 0;
  DisplayModeList AvailableModes;
  bool CanSetPalette = false;
  qint64 Handle = 0;
  bool IsActive = false;
  bool IsAlwaysInMirrorSet = false;
  bool IsAsleep = false;
  bool IsBuiltin = false;
  bool IsCaptured = false;
  bool IsInHWMirrorSet = false;
  bool IsInMirrorSet = false;
  bool IsMain = false;
  bool IsOnline = false;
  bool IsStereo = false;
  double Rotation = 0;
  double ScreenSizeHeightMilimeters = 0;
  double ScreenSizeWidthMilimeters = 0;
  qint64 SerialNumber = 0;
  qint64 UnitNumber = 0;
  bool UsesOpenGLAcceleration = false;
  qint64 UniqueUD = 0;
  SystemDisplayRef xSourceDisplay;
  // Information entries without a property of their own: name → text.
  DictionaryRef AdditionalValues;
  // The information entries (lower-case names) the system gave a value: a
  // property whose entry is not among them is not known here.
  QSet<QString> ReadEntries;
  QString DisplayIconPath;
  qint64 VendorNumber = 0;
  qint64 ModelNumber = 0;
  QString CustomDisplayName;

  // A number counts for identities when it is at least 1 and not the
  // largest unsigned 32-bit value.
  static bool IsValidNumber(qint64 number) { return number >= 1 && number != 4294967295LL; }

 private:
  void ReadLocalizedName();
  // Every usable mode of the display; its current mode alone when it lists none.
  static QList<CGDisplayModeRef> ReadModes(const SystemDisplayRef& source);
  static CGDisplayModeRef ReadCurrentMode(const SystemDisplayRef& source);
  void ReadCustomName();
  // Takes over the entries of the information dictionary (DisplayMetadata.cpp).
  void ReadDisplayMetadata(const DictionaryRef& info);
  // One entry of the key table; false when the name is not in it.
  bool ReadKnownEntry(const QString& name, const QVariant& value);
};
