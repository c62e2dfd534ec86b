#pragma once
// Gives memory the program has freed back to the system. The allocator keeps
// freed blocks for reuse, so after a large structure is let go (a menu model
// of thousands of items) the resident size stays at its peak until this is
// called. A no-op where the C library offers no way.

namespace Platform {

void ReturnFreedMemory();

}  // namespace Platform
