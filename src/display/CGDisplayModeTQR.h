#pragma once
// The program's own copy of one display mode: sizes in points and pixels, rate,
// I/O flags decoded into Booleans, the pixel encoding, and the system handle
// that a mode switch passes back to apply it.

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

  qint64 Height = 0;
  qint64 Width = 0;
  qint64 IODisplayModeID = 0;
  double RefreshRate = 0;
  QString New_PixelEncoding;
  DisplayModeRef xSourceResolutionCFRef;
  qint64 WidthPixels = 0;
  qint64 HeightPixels = 0;
  // The flags last, packed behind the mode flags word: a display has
  // hundreds of modes, each kept for the life of the display list.
  quint32 IOFlags = 0;
  bool UsableForDesktopGUI = false;
  bool Flag_Safety = false;
  bool Flag_AlwaysShow = false;
  bool Flag_NeverShow = false;
  bool Flag_RequiresPan = false;
  bool Flag_Interlaced = false;
  bool Flag_Simulscan = false;
  bool Flag_BuiltIn = false;
  bool Flag_NotPresent = false;
  bool Flag_Stretched = false;
  bool Flag_NotGraphicsQuality = false;
  bool Flag_ValidateAgainstDisplay = false;
  bool Flag_Television = false;
  bool Flag_AllowMirroring = false;
  bool Flag_AcceleratorBacked = false;
  bool Flag_AirPlayCapable = false;
  bool Flag_Native = false;
  bool Flag_Valid = false;
  bool Safe = false;
  bool Flag_Default = false;
  bool Flag_HiResolutionCapable = false;

  // The colour-depth words, e.g. "Millions (32 bit)".
  QString DisplayBitDepth() const;
  // "1440 × 900 (Retina)": points, with remarks.
  QString DisplayResolution() const;
  void LoadFlags();
  bool IsRetina() const;
  bool EqualTo(const CGDisplayModeTQR* other) const;
  bool EqualTo(const CGDisplayModeRef& other) const { return EqualTo(other.get()); }

  static qint64 PixelEncoding2BitDepth(const QString& encoding);
  static QString BitDepth2English(qint64 depth);
};
