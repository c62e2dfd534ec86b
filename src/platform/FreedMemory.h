#pragma once
// Gives memory the program has freed back to the system. The allocator keeps
// freed blocks for reuse; after a large structure goes (a replaced menu of
// thousands of items) the pages stay resident until it is asked.

namespace FreedMemory {

// Returns whole free pages of the heap to the system; cheap, and harmless
// where the allocator cannot do it.
void ReturnToSystem();

}  // namespace FreedMemory
