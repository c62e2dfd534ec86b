#pragma once
// A system display object: one display named by its ID. Every read goes live
// to the installed display services, so a snapshot that holds one can still
// ask whether its display is online now.

#include <memory>

#include "platform/display/DisplayServices.h"

class SystemDisplay {
 public:
  explicit SystemDisplay(DisplayID id) : mID(id) {}
  DisplayID ID() const { return mID; }

  bool Flag(DisplayFlag flag) const { return Platform::displayServices().Flag(mID, flag); }
  bool IsOnline() const { return Flag(DisplayFlag::Online); }
  qint64 Number(DisplayNumber number) const {
    return Platform::displayServices().Number(mID, number);
  }
  double Measure(DisplayMeasure measure) const {
    return Platform::displayServices().Measure(mID, measure);
  }
  DisplayBounds Bounds() const { return Platform::displayServices().Bounds(mID); }
  DisplayModeRef CurrentMode() const { return Platform::displayServices().CurrentMode(mID); }
  DictionaryRef InformationDictionary() const {
    return Platform::displayServices().InformationDictionary(mID);
  }
  std::optional<QList<DisplayModeRef>> AllModes(const DictionaryRef& options) const {
    return Platform::displayServices().AllModes(mID, options);
  }

 private:
  DisplayID mID;
};
using SystemDisplayRef = std::shared_ptr<const SystemDisplay>;
