/*
 * Feeds each libFuzzer input to the terrain_kinds entry, discarding its outcome.
 */
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hm::fuzz::run_entry("terrain_kinds", data, size);
  return 0;
}
