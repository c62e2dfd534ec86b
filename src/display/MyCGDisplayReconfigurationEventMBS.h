#pragma once
// The reconfiguration listener: hears the system's display change notices
// for as long as it exists and turns each into a coalesced display refresh.

#include "platform/display/DisplayServices.h"

class MyCGDisplayReconfigurationEventMBS : public DisplayReconfigurationListener {
 public:
  // The display is not used: a change of any display rebuilds the whole list.
  void DisplayReconfiguration(qint64 display, qint64 flags) override;
};
