#pragma once
// Asking for memory ahead of the code that reads it: a walk over records
// scattered on the heap stalls on each one it reaches, and a request made a
// step or two earlier lets the trips to memory overlap the work. A request
// never faults, so the bytes asked for may run past a record's end.
#include <cstddef>

namespace hm {

inline void prefetch_bytes(const void* start, std::size_t size) {
  const char* bytes = static_cast<const char*>(start);
  for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset);
}

}  // namespace hm
