#pragma once
// When the X server goes away, Xlib ends the process through exit(), and a
// second Xlib connection closing during that exit would end it again from
// inside the first: the process then crashes in its own clean-up. The
// program's answer to a lost display is to end at once with code 1; modes
// applied for the running application only are set back at the next start.

namespace Platform {
// Installs that answer for every Xlib connection of the process. lastStep,
// when given, runs first; whatever it raises is ignored.
void EndProcessWhenTheDisplayIsLost(void (*lastStep)() = nullptr);
}  // namespace Platform
