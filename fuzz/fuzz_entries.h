#pragma once
// Entry points for the readers of outside data, shared by the fuzz targets
// (clang's libFuzzer) and by the test that replays their seed corpora.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::fuzz {

// What a reader made of one input: it read it, or it refused it and said why
// (its error text, or the engine's fatal message). A reader that has no way
// to refuse reads everything.
struct outcome {
  bool refused = false;
  std::string reason;  // empty when read
};

using entry_function = outcome (*)(const std::uint8_t* data, std::size_t size);

struct entry {
  const char* name;  // also the folder of its seed corpus: fuzz/corpus/<name>/
  entry_function run;
};

// Every target, in a fixed order.
const std::vector<entry>& entries();

// Runs one input through the named target. The engine's fatal error is a clean
// refusal (a broken file is meant to stop with a message), its message the
// reason; any other exception leaves here, as a crash or a sanitizer report
// ends the process: both are findings. Nothing for an unknown name.
std::optional<outcome> run_entry(std::string_view name, const std::uint8_t* data, std::size_t size);

}  // namespace hm::fuzz
