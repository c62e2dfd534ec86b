#pragma once
// Displays and modes made by hand, a preferences store over a private folder
// that counts what is written, and readable forms of the two stored lists.

#include <QStringList>
#include <algorithm>

#include "base/RuntimeException.h"
#include "display/CoreEngine.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/PreferencesFixture.h"
#include "foundation/QtPrinters.h"
#include "statusmenu/DisplayFavorites.h"

// A display whose current mode the test chooses; counts how often it is
// asked for it, which is what a migration pass does first.
class HandMadeDisplay : public CGDisplayTQR {
 public:
  CGDisplayModeRef CurrentMode() const override {
    ++currentModeReads;
    return current;
  }
  CGDisplayModeRef current;
  mutable int currentModeReads = 0;
};
using HandMadeDisplayRef = std::shared_ptr<HandMadeDisplay>;

// Counts the writes to the store and can refuse to read chosen keys.
class CountingPreferences : public FilePreferences {
 public:
  using FilePreferences::FilePreferences;
  PlistRef CopyValue(const QString& key, const QString& domain) override {
    if (unreadable.contains(key)) throw PlatformException("the disk is gone");
    return FilePreferences::CopyValue(key, domain);
  }
  void SetValue(const QString& key, const PlistRef& value, const QString& domain) override {
    writes.append(key);
    FilePreferences::SetValue(key, value, domain);
  }
  void SetMultiple(const PlistRef& keysToSet, const QStringList& keysToRemove,
                   const QString& domain) override {
    writes += keysToRemove;
    FilePreferences::SetMultiple(keysToSet, keysToRemove, domain);
  }
  QStringList writes;
  QStringList unreadable;
};

class FavoritesTest : public PreferencesFixture {
 protected:
  static inline const QString kFavorites = QStringLiteral("FavoriteDisplayModes");
  static inline const QString kNames = QStringLiteral("ResolutionDisplayNames");
  static inline const QString kRgb = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
  static inline const QString kRgb30 = QStringLiteral("--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB");

  void SetUp() override {
    PreferencesFixture::SetUp();
    Launch();
  }

  // A new run of the program over the same folder: the store loads, and with
  // it the favourites. The debug log then holds what loading wrote.
  void Launch(const QStringList& unreadable = {}) {
    GlobalMethods::ClearDebugLog();
    Relaunch();
    DisplayFavorites::ResetState();
    auto counting = std::make_unique<CountingPreferences>(folder.path());
    counting->unreadable = unreadable;
    store = counting.get();
    Platform::SetPreferences(std::move(counting));
    CorePreferences::Load();
    launchWrites = store->writes;
    store->writes.clear();
  }

  // Forgets what was written, logged and asked for so far.
  void Settle() {
    store->writes.clear();
    GlobalMethods::ClearDebugLog();
    CoreEngine::ResetState();
  }

  static CGDisplayModeRef Mode(qint64 width, qint64 height, double rate = 60,
                               const QString& encoding = kRgb, bool safe = true,
                               qint64 pixelWidth = 0, qint64 pixelHeight = 0,
                               quint32 ioFlags = 0x200003) {
    auto mode = std::make_shared<CGDisplayModeTQR>();
    mode->Width = width;
    mode->Height = height;
    mode->WidthPixels = pixelWidth ? pixelWidth : width;
    mode->HeightPixels = pixelHeight ? pixelHeight : height;
    mode->RefreshRate = rate;
    mode->IOFlags = ioFlags;
    mode->New_PixelEncoding = encoding;
    mode->Safe = safe;
    return mode;
  }
  // A monitor with a valid serial number: key "serial:1552x41006x<serial>".
  static HandMadeDisplayRef Monitor(QList<CGDisplayModeRef> modes, qint64 serial = 16843009) {
    auto display = std::make_shared<HandMadeDisplay>();
    display->VendorNumber = 1552;
    display->ModelNumber = 41006;
    display->SerialNumber = serial;
    display->DisplayProductName = QStringLiteral("Studio Monitor");
    display->AvailableModes = std::move(modes);
    if (!display->AvailableModes.isEmpty()) display->current = display->AvailableModes.first();
    return display;
  }
  static QString KeyOf(const CGDisplayRef& display) {
    return DisplayFavorites::StableDisplayKey(display);
  }
  static QString Sig(const CGDisplayModeRef& mode) { return DisplayFavorites::ModeSignature(mode); }
  static QString Legacy(const CGDisplayModeRef& mode) {
    return DisplayFavorites::LegacyModeSignature(mode);
  }

  // A stored list as "display key / signature = value" lines, sorted; a
  // per-display value that is not a dictionary shows as "display key = value".
  QStringList Lines(const QString& key) {
    const PlistRef stored = Stored(key);
    if (!stored) return {QStringLiteral("(absent)")};
    return Lines(CoreFoundationExtension::ValueAsOmTQR(stored));
  }
  static QStringList Lines(const QVariant& value) {
    const DictionaryRef outer = DictionaryFrom(value);
    if (!outer) return {"(" + QString::fromLatin1(value.typeName()) + ")"};
    QStringList lines;
    for (qsizetype i = 0; i < outer->KeyCount(); ++i) {
      const QString display = outer->Key(i).toString();
      const DictionaryRef inner = DictionaryFrom(outer->ValueAt(i));
      if (!inner) {
        lines.append(display + " = " + outer->ValueAt(i).toString());
        continue;
      }
      if (inner->IsEmpty()) lines.append(display + " (empty)");
      for (qsizetype j = 0; j < inner->KeyCount(); ++j)
        lines.append(display + " / " + inner->Key(j).toString() + " = " +
                     ValueText(inner->ValueAt(j)));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static QString ValueText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? "true" : "false";
    if (value.typeId() == QMetaType::QString) return '"' + value.toString() + '"';
    return "(" + QString::fromLatin1(value.typeName()) + ")";
  }
  static QString Line(const CGDisplayRef& display, const CGDisplayModeRef& mode,
                      const QString& value) {
    return KeyOf(display) + " / " + Sig(mode) + " = " + value;
  }

  // Seeds a two-level list the way an earlier version would have stored it.
  void SeedLists(const QString& key, const QList<std::tuple<QString, QString, PlistRef>>& entries) {
    PlistRef outer = PlistValue::NewDictionary();
    for (const auto& [display, signature, value] : entries) {
      PlistRef inner = outer->Lookup(display);
      if (!inner) {
        inner = PlistValue::NewDictionary();
        outer->SetValue(display, inner);
      }
      inner->SetValue(signature, value);
    }
    Seed(key, outer);
  }

  static QStringList Log() {
    QStringList lines = GlobalMethods::DebugLog();
    std::reverse(lines.begin(), lines.end());
    return lines;
  }

  static QStringList Sorted(QStringList lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  CountingPreferences* store = nullptr;
  QStringList launchWrites;  // what the last launch wrote while loading
};
