#pragma once
// The periodic check: every tick once start-up has finished, the silent
// update check when "CheckUpdatesAtStartup" is on and the web-notice check
// unless "WebNoticesCheckDisabled" is on. Created stopped; the start-up sets
// it going.

#include "base/Scheduler.h"

class TimerCheckWebGlobal : public Scheduler::Timer {
 protected:
  void Action() override;
};
