#include "script/interpreter/operation_counts.h"

#ifdef HOOFMARCH_COUNT_OPERATIONS
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/program/opcodes.h"

namespace hm {
namespace {

struct operation_counts {
  std::array<std::uint64_t, opcode::last_operation + 1> runs{};
  // Written when the program ends, as the coverage profile is: a run that
  // ends by a signal's normal clean-up still writes it.
  ~operation_counts() {
    const char* pattern = std::getenv("HOOFMARCH_OPERATION_COUNTS");
    if (pattern == nullptr || *pattern == '\0') return;
    std::string path = pattern;
    for (std::size_t at; (at = path.find("%p")) != std::string::npos;) path.replace(at, 2, std::to_string(::getpid()));
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return;
    for (std::size_t n = 0; n < runs.size(); ++n)
      if (runs[n] != 0) std::fprintf(out, "%zu %llu\n", n, static_cast<unsigned long long>(runs[n]));
    std::fclose(out);
  }
};

operation_counts g_counts;

}  // namespace

void count_operation_run(std::uint32_t opcode_number) {
  if (opcode_number < g_counts.runs.size()) ++g_counts.runs[opcode_number];
}

}  // namespace hm
#endif
