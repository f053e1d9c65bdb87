#pragma once
// Asking for memory ahead of the code that reads it: a walk over records
// scattered on the heap stalls on each one it reaches, and a request made a
// step or two earlier lets the trips to memory overlap the work. A request
// never faults, so the bytes asked for may run past a record's end.
#include <cstddef>
#include <utility>

namespace hm {

// About what a processor's nearer caches hold: records smaller than this
// together stay there from one walk to the next, and asking for them ahead
// costs instructions for nothing; larger ones are worth asking for.
inline constexpr std::size_t cache_resident_bytes = 256 * 1024;

inline void prefetch_bytes(const void* start, std::size_t size) {
  const char* bytes = static_cast<const char*>(start);
  for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset);
}

// The same for a size known when compiling: one request per line and
// nothing else, where the loop spends two more instructions on each line
// (a walk asks for kilobyte records this way for every agent it steps).
template <std::size_t Size>
inline void prefetch_bytes(const void* start) {
  const char* bytes = static_cast<const char*>(start);
  [bytes]<std::size_t... Line>(std::index_sequence<Line...>) {
    (__builtin_prefetch(bytes + Line * 64), ...);
  }(std::make_index_sequence<(Size + 63) / 64>{});
}

}  // namespace hm
