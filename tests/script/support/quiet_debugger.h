#pragma once
// A debugger that never stops: its presence alone makes the executor run every
// statement through the general statement code, where it otherwise runs a
// block over its compiled form.
#include <cstdint>

#include "script/interpreter/executor.h"

namespace hm::test {

class quiet_debugger final : public script_debug_hook {
 public:
  bool stepping() const override { return false; }
  void stop(const statement_block&, int, const std::int64_t*, std::int32_t&, bool&) override {}
  void after_statement(const statement_block&, int, const std::int64_t*, bool) override {}
  std::int32_t break_key_for_script(int) override { return -1; }
};

}  // namespace hm::test
