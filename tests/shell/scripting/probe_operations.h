// Operations run one block at a time through the game's own executor, for the
// tests that probe a started game: the registers they read and write, and the
// message list's lines each probe leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "script/interpreter/executor.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "widgets/widget/ui_manager.h"
#include "support/script_blocks.h"

namespace hm::test {

// Written into a register before a probe, so that a register an operation
// leaves alone reads as such.
inline constexpr std::int64_t unchanged = -777;

inline std::int64_t r(int n) { return register_operand(n); }
inline std::int64_t& reg(int n) { return g_script_state.registers[static_cast<std::size_t>(n)]; }
inline frame& pos(int n) { return g_script_state.position_registers[static_cast<std::size_t>(n)]; }

// The operations as one block named "probe", run with the given context.
inline bool run(std::initializer_list<single_operation> ops, std::int32_t context = 0) {
  statement_block block;
  block.name = block_name("probe");
  test::set_operations(block, ops);
  return run_statement_block(block, context);
}

// The message list's lines as given, oldest first; emptied so that a test
// reads its own lines only.
inline std::vector<std::string> take_lines() {
  std::vector<std::string> out;
  for (const ruv_string& line : g_ui_manager.messages.log_history) out.emplace_back(line.view());
  g_ui_manager.messages.log_history.clear();
  return out;
}

}  // namespace hm::test
