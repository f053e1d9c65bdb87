/*
 * Feeds each libFuzzer input to the map_source entry, discarding its outcome.
 */
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hm::fuzz::run_entry("map_source", data, size);
  return 0;
}
