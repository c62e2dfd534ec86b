#pragma once
// The program's own copy of one display mode: sizes in points and pixels, rate,
// I/O flags decoded into Booleans and the pixel encoding. The system's handle
// is not kept: a display has hundreds of modes, and a mode switch finds the
// handle again by the mode's ID and values (IsModeOf).

#include <QString>
#include <memory>

#include "platform/display/DisplayServices.h"

class CGDisplayModeTQR;
using CGDisplayModeRef = std::shared_ptr<CGDisplayModeTQR>;

class CGDisplayModeTQR {
 public:
  // A null source gives an object of initial values. A failed read of the
  // source (other than the pixel encoding, which is logged) raises.
  explicit CGDisplayModeTQR(DisplayModeRef source = nullptr);
  CGDisplayModeTQR(const CGDisplayModeTQR&) = default;
  CGDisplayModeTQR& operator=(const CGDisplayModeTQR&) = default;
  // What the menu's memos remember for this mode goes with it.
  ~CGDisplayModeTQR();

  qint64 Height = 0;
  qint64 Width = 0;
  qint64 IODisplayModeID = 0;
  double RefreshRate = 0;
  QString New_PixelEncoding;
  qint64 WidthPixels = 0;
  qint64 HeightPixels = 0;
  // The flags last, one bit each behind the mode flags word: a display has
  // hundreds of modes, each kept for the life of the display list.
  quint32 IOFlags = 0;
  bool UsableForDesktopGUI : 1 = false;
  bool Flag_Safety : 1 = false;
  bool Flag_AlwaysShow : 1 = false;
  bool Flag_NeverShow : 1 = false;
  bool Flag_RequiresPan : 1 = false;
  bool Flag_Interlaced : 1 = false;
  bool Flag_Simulscan : 1 = false;
  bool Flag_BuiltIn : 1 = false;
  bool Flag_NotPresent : 1 = false;
  bool Flag_Stretched : 1 = false;
  bool Flag_NotGraphicsQuality : 1 = false;
  bool Flag_ValidateAgainstDisplay : 1 = false;
  bool Flag_Television : 1 = false;
  bool Flag_AllowMirroring : 1 = false;
  bool Flag_AcceleratorBacked : 1 = false;
  bool Flag_AirPlayCapable : 1 = false;
  bool Flag_Native : 1 = false;
  bool Flag_Valid : 1 = false;
  bool Safe : 1 = false;
  bool Flag_Default : 1 = false;
  bool Flag_HiResolutionCapable : 1 = false;

  // The colour-depth words, e.g. "Millions (32 bit)".
  QString DisplayBitDepth() const;
  // "1440 × 900 (Retina)": points, with remarks.
  QString DisplayResolution() const;
  void LoadFlags();
  bool IsRetina() const;
  bool EqualTo(const CGDisplayModeTQR* other) const;
  bool EqualTo(const CGDisplayModeRef& other) const { return EqualTo(other.get()); }
  // Whether the system's mode has this mode's ID and values; a read that
  // fails says no.
  bool IsModeOf(const DisplayModeHandle& system) const;

  static qint64 PixelEncoding2BitDepth(const QString& encoding);
  static QString BitDepth2English(qint64 depth);
};
