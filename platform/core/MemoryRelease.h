#pragma once

// The process's memory as the system sees it, and handing freed heap memory back to it. Large
// pictures freed on the heap otherwise stay with the process until the allocator reuses them.

#include <QtGlobal>

namespace platform {

// Returns freed heap pages to the system at once. Does nothing where the allocator cannot.
void releaseFreedMemory();
// The same at the next turn of the event loop; any number of calls in one turn release once.
void releaseFreedMemorySoon();
// Resident memory of this process in bytes; 0 where it cannot be read.
qint64 residentBytes();

} // namespace platform
