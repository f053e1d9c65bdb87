// The executor runs blocks from their compiled form and hands statements it
// does not run itself to the general statement code; with a debugger installed
// it runs every statement through that general code. These tests hold the two
// to the same results, and check that the compiled form follows edits, reloads,
// replaced handlers and events in the middle of a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "script/interpreter/compiled_block.h"
#include "script/interpreter/executor.h"
#include "script/interpreter/interpreter.h"
#include "script/state/script_errors.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"
#include "script/support/quiet_debugger.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::gvar;
using test::local;
using test::make_block;
using test::neg;
using test::op_spec;
using test::reg;
using test::this_or_next;

statement_block block_of(const std::vector<op_spec>& ops, const char* name = "test block") {
  statement_block block = make_block({}, name);
  for (const op_spec& spec : ops) append_operation(block, make_block({spec}).view(0));
  return block;
}

using test::quiet_debugger;

class recording_debugger final : public script_debug_hook {
 public:
  std::vector<int> stops;
  bool stepping() const override { return true; }
  void stop(const statement_block&, int statement, const std::int64_t*, std::int32_t&, bool&) override {
    stops.push_back(statement);
  }
  void after_statement(const statement_block&, int, const std::int64_t*, bool) override {}
  std::int32_t break_key_for_script(int) override { return -1; }
};

// Replaces a handler for the scope of a test.
class scoped_handler {
 public:
  scoped_handler(std::uint32_t opcode_number, operation_handler handler)
      : opcode_(opcode_number), old_(find_operation_handler(opcode_number)) {
    register_operation(opcode_, handler);
  }
  ~scoped_handler() { register_operation(opcode_, old_); }
  scoped_handler(const scoped_handler&) = delete;
  scoped_handler& operator=(const scoped_handler&) = delete;

 private:
  std::uint32_t opcode_;
  operation_handler old_;
};

constexpr std::uint32_t test_opcode = 2384;

// --- the two ways of running agree -------------------------------------------------

// A small deterministic generator for the random blocks (not an engine draw).
class block_generator {
 public:
  explicit block_generator(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // Any operand an operation may read, including bad ones.
  std::int64_t source() {
    switch (below(15)) {
      case 0: return below(9) - 3;  // divisors 0 and -1 among them
      case 13: return std::numeric_limits<std::int64_t>::min();
      case 1: return -1000000007;
      case 2: case 3: case 4: return reg(below(8));
      case 5: return reg(8 + below(5));  // loop variables and the loop bound
      case 6: case 7: return local(below(4));
      case 8: return gvar(below(4));
      case 9: return make_operand(5, 9);                       // an object id
      case 10: return reg((std::int64_t{1} << 32) + 2);         // low 32 bits name register 2
      case 11: return chance(50) ? reg(128) : local(200);       // reported, reads 0
      case 12: return chance(50) ? gvar(70000) : gvar(5000);    // reported / beyond the stored ones: 0
      default: return below(2000) - 1000;
    }
  }
  // A destination: mostly good ones, sometimes a bad or a constant one.
  std::int64_t destination() {
    switch (below(10)) {
      case 0: case 1: case 2: case 3: return reg(below(8));
      case 4: case 5: return local(below(4));
      case 6: return gvar(below(4));
      case 7: return chance(50) ? reg(300) : local(128);
      case 8: return chance(50) ? 7 : gvar(65536);
      default: return reg(below(4));
    }
  }

  op_spec operation() {
    using namespace opcode;
    static const std::uint32_t opcodes[] = {
        assign,    val_add,   val_sub,   val_mul,   val_div,   val_mod,   val_min,   val_max,
        val_clamp, val_abs,   val_or,    val_and,   store_add, store_sub, store_mul, store_div,
        store_mod, store_or,  store_and, ge,        eq,        gt,        is_between,
        2130 /* not a direct step: to fixed point */};
    const std::uint32_t number = opcodes[below(static_cast<int>(std::size(opcodes)))];
    const bool stores = number >= 2000;
    int count = 2;
    if (number == val_abs) count = 1;
    if (number == val_clamp || number == is_between || (number >= store_or && number <= store_div))
      count = 3;
    const int shape = below(20);
    if (shape == 0) count = 0;
    if (shape == 1) count = 1;
    if (shape == 2) count = max_operation_params;
    op_spec op{number};
    for (int p = 0; p < count; ++p) op.params.push_back(p == 0 && stores ? destination() : source());
    if (chance(15)) op.word |= negate_bit;
    if (chance(20)) op.word |= this_or_next_bit;
    return op;
  }

  void body(std::vector<op_spec>& ops, int depth) {
    const int items = 1 + below(5);
    for (int n = 0; n < items; ++n) {
      const int what = below(100);
      if (what < 60 || depth >= 3) {
        ops.push_back(operation());
      } else if (what < 75) {
        ops.push_back({opcode::try_begin});
        body(ops, depth + 1);
        for (int branches = below(3); branches > 0; --branches) {
          ops.push_back({opcode::else_try});
          body(ops, depth + 1);
        }
        ops.push_back({opcode::try_end});
      } else if (what < 90) {
        // Loop variables and bounds are never written by the generated
        // operations, so every loop ends.
        const std::int64_t variable = chance(50) ? reg(8 + depth) : local(4 + depth);
        const std::int64_t first = below(3) - 1;
        const std::int64_t bound = chance(50) ? below(4) : (chance(50) ? reg(12) : local(10));
        const std::uint32_t word = chance(80) ? opcode::loop_for_range : opcode::loop_for_range_down;
        ops.push_back({word, {variable, first, bound}});
        body(ops, depth + 1);
        ops.push_back({opcode::try_end});
      } else if (what < 96) {
        ops.push_back(call());
      } else if (depth == 0) {
        // Statements that belong to no block.
        ops.push_back({chance(50) ? opcode::try_end : opcode::else_try});
      }
    }
  }

  // A script call: mostly of script 0 with two parameters, sometimes of the
  // recursive script 1, of a number the module does not have, or with no, one
  // or fifteen parameters, bad ones among them.
  op_spec call() {
    std::int64_t script = 0;
    switch (below(10)) {
      case 0: script = 1; break;
      case 1: script = 7; break;                         // beyond the scripts
      case 2: script = -1; break;
      case 3: script = std::int64_t{1} << 32; break;     // low 32 bits 0, the number is not
      case 4: script = chance(50) ? reg(below(8)) : local(below(4)); break;
      case 5: script = reg(128); break;                  // reported, reads 0
      default: break;
    }
    op_spec op{opcode::run_script, {script}};
    int parameters = 2;
    const int shape = below(10);
    if (shape == 0) parameters = 0;
    if (shape == 1) parameters = 1;
    if (shape == 2) parameters = max_operation_params - 1;
    for (int p = 0; p < parameters; ++p) op.params.push_back(source());
    return op;
  }

  // A parameter fetch of any form, with bad indices and destinations now and then.
  op_spec fetch() {
    const int form = below(3);
    const std::int64_t destination = chance(80) ? (chance(50) ? local(below(4)) : reg(below(8))) : this->destination();
    if (form == 0) return {opcode::fetch_script_param_0, {destination}};
    if (form == 1) return {opcode::fetch_script_param_1, {destination}};
    const std::int64_t index = chance(70) ? 1 + below(3) : source();
    return {opcode::fetch_script_param, {destination, index}};
  }

  std::vector<op_spec> block() {
    std::vector<op_spec> ops = {{opcode::assign, {reg(12), 3}}, {opcode::assign, {local(10), 2}}};
    body(ops, 0);
    return ops;
  }
  // The called script: parameter fetches and operations, ending in an OR
  // member now and then so a satisfied chain can reach back into the caller.
  std::vector<op_spec> script() {
    std::vector<op_spec> ops = {{opcode::fetch_script_param_0, {local(0)}}, {opcode::fetch_script_param_1, {local(1)}}};
    for (int n = below(4); n >= 0; --n) ops.push_back(chance(25) ? fetch() : operation());
    if (chance(30)) ops.push_back({this_or_next(opcode::eq), {local(0), local(0)}});
    return ops;
  }

 private:
  std::uint64_t state_;
};

struct run_outcome {
  bool result = false;
  std::vector<std::int64_t> registers;
  std::vector<std::int64_t> globals;
  std::vector<std::string> messages;
  std::vector<std::string> log;
  bool or_chain_satisfied = false;
};

// Script 1 calls itself with a counter in register 14 until the counter runs
// out or the call depth limit fails the call.
const std::vector<op_spec> recursive_script = {
    {opcode::fetch_script_param_0, {local(0)}},
    {opcode::val_sub, {reg(14), 1}},
    {opcode::gt, {reg(14), 0}},
    {opcode::val_add, {reg(13), local(0)}},
    {opcode::run_script, {1, reg(14)}},
};

run_outcome run_once(const std::vector<op_spec>& ops, const std::vector<op_spec>& script, bool general_only) {
  fake_script_host host;
  host.module.scripts.push_back(block_of(script, "scr_helper"));
  host.module.scripts.push_back(block_of(recursive_script, "scr_recursive"));
  for (int r = 0; r < 8; ++r) g_script_state.registers[static_cast<std::size_t>(r)] = r * 7 - 9;
  // Deeper than the call depth limit on some runs, not on others.
  g_script_state.registers[14] = 200 + 20 * static_cast<std::int64_t>(ops.size() % 6);
  for (int v = 0; v < 4; ++v) set_global_variable(v, v * 3 - 2);
  quiet_debugger debugger;
  script_debug_hook* previous = set_script_debug_hook(general_only ? &debugger : nullptr);
  statement_block block = block_of(ops);
  run_outcome out;
  out.result = run_statement_block(block, 0);
  // A second run of the same block uses the form made by the first.
  out.result = run_statement_block(block, 0) && out.result;
  set_script_debug_hook(previous);
  out.registers.assign(g_script_state.registers.begin(), g_script_state.registers.begin() + 16);
  out.globals = g_script_state.global_variables;
  out.messages = host.take_messages();
  out.log = host.engine.log;
  out.or_chain_satisfied = g_interpreter.or_chain_satisfied;
  return out;
}

TEST(compiled_block, random_blocks_run_as_the_general_statement_code_runs_them) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    block_generator generator(seed);
    const std::vector<op_spec> ops = generator.block();
    const std::vector<op_spec> script = generator.script();
    const run_outcome compiled = run_once(ops, script, false);
    const run_outcome general = run_once(ops, script, true);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(compiled.result, general.result);
    ASSERT_EQ(compiled.registers, general.registers);
    ASSERT_EQ(compiled.globals, general.globals);
    ASSERT_EQ(compiled.messages, general.messages);
    ASSERT_EQ(compiled.log, general.log);
    ASSERT_EQ(compiled.or_chain_satisfied, general.or_chain_satisfied);
  }
}

TEST(compiled_block, division_remainder_and_32_bit_operations_at_their_edges_agree_with_the_table) {
  using namespace opcode;
  constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t int32_min = std::numeric_limits<std::int32_t>::min();
  struct edge_case {
    const char* name;
    op_spec op;
    std::int64_t start;  // register 1 before the operation
    std::int64_t expected;
  };
  const std::vector<edge_case> cases = {
      {"division by zero stores the defined result", {val_div, {reg(1), 0}}, 7, 40000000},
      {"stored division by zero", {store_div, {reg(1), 9, reg(2)}}, 7, 40000000},
      {"the minimum divided by -1 wraps", {val_div, {reg(1), -1}}, min64, min64},
      {"quotients go toward zero", {store_div, {reg(1), -7, 2}}, 0, -3},
      {"remainder by zero leaves the variable", {val_mod, {reg(1), reg(2)}}, 7, 7},
      {"the minimum's remainder by -1 is 0", {val_mod, {reg(1), -1}}, min64, 0},
      {"remainders take the dividend's sign", {val_mod, {reg(1), 3}}, -7, -1},
      {"stored remainder by a negative divisor leaves the destination", {store_mod, {reg(1), 7, -3}}, 5, 5},
      {"stored remainder", {store_mod, {reg(1), -7, 3}}, 5, -1},
      {"minimum compares the low 32 bits", {val_min, {reg(1), 5}}, (std::int64_t{1} << 32) + 9, 5},
      {"maximum compares the low 32 bits", {val_max, {reg(1), 5}}, (std::int64_t{1} << 32) - 1, 5},
      {"clamp below", {val_clamp, {reg(1), 10, 20}}, 3, 10},
      {"clamp at the exclusive upper bound", {val_clamp, {reg(1), 10, 20}}, 20, 19},
      {"clamp with a bound of the 32-bit minimum wraps", {val_clamp, {reg(1), int32_min, int32_min}}, 5, 2147483647},
      {"absolute value of the minimum wraps", {val_abs, {reg(1)}}, min64, min64},
      {"absolute value", {val_abs, {reg(1)}}, -12, 12},
      {"or and and keep all 64 bits", {val_or, {reg(1), -(std::int64_t{1} << 40)}}, 3, -(std::int64_t{1} << 40) | 3},
      {"stored and", {store_and, {reg(1), 12, 10}}, 0, 8},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool general : {false, true}) {
      fake_script_host host;
      quiet_debugger debugger;
      script_debug_hook* previous = set_script_debug_hook(general ? &debugger : nullptr);
      g_script_state.registers[1] = c.start;
      g_script_state.registers[2] = 0;
      statement_block block = block_of({c.op});
      EXPECT_TRUE(run_statement_block(block, 0));
      set_script_debug_hook(previous);
      EXPECT_EQ(g_script_state.registers[1], c.expected) << (general ? "general" : "compiled");
      EXPECT_TRUE(host.take_messages().empty());
    }
  }
}

// --- operand counts, bad references and flags --------------------------------------

// A block keeps its operations' parameters one after the other, so what an
// operation reads past its own count must not come from the operation after it.
// Each case puts a neighbour with parameters behind the short operation.
TEST(compiled_block, reads_past_the_parameter_count_see_0_not_the_next_operation) {
  using namespace opcode;
  struct past_count_case {
    const char* name;
    std::vector<op_spec> ops;
    std::int64_t reg2;
    std::int64_t reg3;
    std::vector<std::string> messages;
  };
  const std::vector<past_count_case> cases = {
      // The neighbour's first parameter (register 2) would be the destination.
      {"a store without parameters has no destination", {{assign, {}}, {ge, {reg(2), 0}}}, 100, 0,
       {"Illegal lvalue in statement; Opcode = 2133; LINE NO: 0:", "At test block."}},
      // The message prints parameter 1, which the operation does not have.
      {"an error message prints 0 for a missing parameter", {{assign, {reg(200)}}, {ge, {reg(2), 0}}}, 100, 0,
       {"Invalid register no in operation = 2133, param0 = 200 param1 = 0; LINE NO: 0:",
        "illegal register no.; LINE NO: 0:", "At test block."}},
      // The upper bound is parameter 2: missing, the loop runs no time; taken
      // from the neighbour (the constant 4) it would run four times.
      {"a loop without its upper bound runs no time",
       {{loop_for_range, {reg(1), 0}}, {eq, {4, 4}}, {val_add, {reg(3), 1}}, {try_end}}, 100, 0, {}},
  };
  for (const past_count_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool general : {false, true}) {
      fake_script_host host;
      quiet_debugger debugger;
      script_debug_hook* previous = set_script_debug_hook(general ? &debugger : nullptr);
      g_script_state.registers[2] = 100;
      g_script_state.registers[3] = 0;
      statement_block block = block_of(c.ops);
      EXPECT_TRUE(run_statement_block(block, 0));
      set_script_debug_hook(previous);
      EXPECT_EQ(g_script_state.registers[2], c.reg2) << (general ? "general" : "compiled");
      EXPECT_EQ(g_script_state.registers[3], c.reg3) << (general ? "general" : "compiled");
      EXPECT_EQ(host.take_messages(), c.messages) << (general ? "general" : "compiled");
    }
  }
}

TEST(compiled_block, operations_with_no_or_all_sixteen_parameters) {
  using namespace opcode;
  struct count_case {
    const char* name;
    op_spec op;
    bool result;
    std::int64_t reg1;
    std::vector<std::string> messages;
  };
  std::vector<std::int64_t> sixteen_clean = {reg(1), 2};
  for (int p = 2; p < max_operation_params; ++p) sixteen_clean.push_back(local(p % 4));
  std::vector<std::int64_t> sixteen_bad = sixteen_clean;
  sixteen_bad.back() = reg(128);
  std::vector<std::int64_t> sixteen_equal = {reg(1), 5};
  for (int p = 2; p < max_operation_params; ++p) sixteen_equal.push_back(p);
  const std::vector<count_case> cases = {
      {"assign without parameters stores 0 into no destination", {assign, {}}, true, 5,
       {"Illegal lvalue in statement; Opcode = 2133; LINE NO: 0:", "At test block."}},
      {"comparison without parameters compares 0 with 0", {eq, {}}, true, 5, {}},
      {"missing second parameter reads 0", {gt, {reg(1)}}, true, 5, {}},
      {"negated, missing second parameter", {neg(gt), {reg(1)}}, false, 5, {}},
      {"sixteen parameters, the extra ones read silently", {val_add, sixteen_clean}, true, 7, {}},
      {"sixteen parameters, the last one a bad register", {val_add, sixteen_bad}, true, 7,
       {"Invalid register no in operation = 2105, param0 = 1 param1 = 2; LINE NO: 0:", "At test block."}},
      {"sixteen parameters to a comparison", {eq, sixteen_equal}, true, 5, {}},
      {"bad destination register", {store_add, {reg(128), reg(1), 1}}, true, 5,
       {"Invalid register no in operation = 2120, param0 = 128 param1 = 1; LINE NO: 0:",
        "illegal register no.; LINE NO: 0:", "At test block."}},
      {"bad local as a source reads 0", {assign, {reg(1), local(128)}}, true, 0,
       {"Invalid local variable no in operation = 2133, param0 = 1 param1 = 128; LINE NO: 0:", "At test block."}},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_script_host host;
    g_script_state.registers[1] = 5;
    statement_block block = block_of({c.op});
    EXPECT_EQ(run_statement_block(block, 0), c.result);
    EXPECT_EQ(g_script_state.registers[1], c.reg1);
    EXPECT_EQ(host.take_messages(), c.messages);
  }
}

TEST(compiled_block, or_chains_mix_direct_and_table_operations) {
  using namespace opcode;
  struct chain_case {
    const char* name;
    std::vector<op_spec> ops;
    bool result;
    std::int64_t reg1;
    std::vector<std::string> messages;
  };
  const std::vector<chain_case> cases = {
      {"a member read through the table satisfies the chain; the rest is skipped unread",
       {{this_or_next(eq), {reg(2), 1}}, {this_or_next(eq), {gvar(0), 0}}, {eq, {reg(128), 9}}, {assign, {reg(1), 1}}},
       true, 1, {}},
      {"a direct member satisfies the chain; a table member after it is skipped",
       {{this_or_next(neg(gt)), {reg(2), 1}}, {this_or_next(2110), {reg(300), 1}}, {eq, {1, 2}}, {assign, {reg(1), 1}}},
       true, 1, {}},
      {"a block-control statement inside a satisfied chain still runs",
       {{this_or_next(eq), {1, 1}}, {try_begin}, {eq, {1, 2}}, {try_end}, {assign, {reg(1), 1}}},
       true, 1, {}},
      {"an action in a chain counts as true",
       {{this_or_next(assign), {reg(1), 4}}, {eq, {1, 2}}, {val_add, {reg(1), 1}}},
       true, 5, {}},
      {"a negated action fails and the last member decides",
       {{this_or_next(neg(assign)), {reg(1), 4}}, {eq, {1, 2}}, {val_add, {reg(1), 1}}},
       false, 4, {}},
  };
  for (const chain_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_script_host host;
    statement_block block = block_of(c.ops);
    EXPECT_EQ(run_statement_block(block, 0), c.result);
    EXPECT_EQ(g_script_state.registers[1], c.reg1);
    EXPECT_EQ(host.take_messages(), c.messages);
  }
}

TEST(compiled_block, satisfied_chain_at_the_end_of_a_called_script_skips_the_callers_next_operation) {
  fake_script_host host;
  host.module.scripts.push_back(block_of({{this_or_next(opcode::eq), {1, 1}}}, "scr_chain"));
  statement_block block = block_of({{opcode::run_script, {0}},
                                    {opcode::assign, {reg(1), 1}},  // the chain's last member: skipped
                                    {opcode::assign, {reg(2), 1}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 0);
  EXPECT_EQ(g_script_state.registers[2], 1);
}

// --- the compiled form follows the block ---------------------------------------------

TEST(compiled_block, edits_reloads_and_copies_after_a_run_take_effect) {
  fake_script_host host;
  statement_block block = block_of({{opcode::assign, {reg(1), 1}}, {opcode::gt, {reg(1), 0}}, {opcode::assign, {reg(2), 1}}});
  ASSERT_TRUE(run_statement_block(block, 0));

  // Changed in place and marked unresolved: the new operands run.
  block.params()[static_cast<std::size_t>(block.operations[0].first_param) + 1] = -4;
  block.jumps_resolved = false;
  EXPECT_FALSE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], -4);

  // A copy made after a run, then changed, runs its own operations; the
  // original keeps its own.
  statement_block copy = block;
  copy.params()[static_cast<std::size_t>(copy.operations[0].first_param) + 1] = 9;
  copy.jumps_resolved = false;
  g_script_state.registers[2] = 0;
  EXPECT_TRUE(run_statement_block(copy, 0));
  EXPECT_EQ(g_script_state.registers[1], 9);
  EXPECT_FALSE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], -4);

  // Operations added after a run get their jumps and run: a top-level failure
  // at the end fails the block, after the statements before it ran.
  append_operation(copy, make_block({{opcode::eq, {1, 2}}}).view(0));
  append_operation(copy, make_block({{opcode::assign, {reg(3), 1}}}).view(0));
  EXPECT_FALSE(run_statement_block(copy, 0));
  EXPECT_EQ(copy.operations[3].jump_index, 5);
  EXPECT_EQ(g_script_state.registers[3], 0);

  // Reloaded from text: the new operations run.
  text_reader reader;
  const std::string text = "1 2133 2 " + std::to_string(reg(4)) + " 44";
  reader.open_memory("again.txt", text.data(), text.size());
  load_statement_block(block, reader);
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[4], 44);
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(compiled_block, a_handler_replaced_between_runs_is_used) {
  fake_script_host host;
  statement_block block = block_of({{opcode::val_add, {reg(1), 2}}});
  ASSERT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 2);
  {
    scoped_handler doubled(opcode::val_add, [](operation_call& c) { c.store(c.value[0] + 2 * c.value[1]); });
    EXPECT_TRUE(run_statement_block(block, 0));
    EXPECT_EQ(g_script_state.registers[1], 6);
  }
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 8);
}

TEST(compiled_block, a_handler_replaced_in_the_middle_of_a_run_is_used_at_once) {
  fake_script_host host;
  const operation_handler built_in = find_operation_handler(opcode::assign);
  scoped_handler restore(opcode::assign, built_in);
  scoped_handler replace(test_opcode, [](operation_call&) {
    register_operation(opcode::assign, [](operation_call& c) { c.store(c.value[1] + 100); });
  });
  statement_block block =
      block_of({{opcode::assign, {reg(1), 1}}, {test_opcode}, {opcode::assign, {reg(2), 1}}, {opcode::eq, {1, 1}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 1);
  EXPECT_EQ(g_script_state.registers[2], 101);
}

TEST(compiled_block, a_debugger_installed_in_the_middle_of_a_run_stops_at_the_next_statements) {
  fake_script_host host;
  static recording_debugger* debugger = nullptr;
  recording_debugger recorder;
  debugger = &recorder;
  scoped_handler install(test_opcode, [](operation_call&) { set_script_debug_hook(debugger); });
  statement_block block = block_of({{opcode::assign, {reg(1), 1}},
                                    {test_opcode},
                                    {opcode::loop_for_range, {reg(0), 0, 2}},
                                    {opcode::val_add, {reg(1), 1}},
                                    {opcode::try_end}});
  EXPECT_TRUE(run_statement_block(block, 0));
  set_script_debug_hook(nullptr);
  EXPECT_EQ(recorder.stops, (std::vector<int>{2, 3, 4, 3, 4}));
  EXPECT_EQ(g_script_state.registers[1], 3);
}

TEST(compiled_block, a_debugger_installed_by_a_called_script_stops_at_the_callers_next_statements) {
  fake_script_host host;
  static recording_debugger* debugger = nullptr;
  recording_debugger recorder;
  debugger = &recorder;
  scoped_handler install(test_opcode, [](operation_call&) { set_script_debug_hook(debugger); });
  host.module.scripts.push_back(block_of({{opcode::fetch_script_param_0, {local(0)}}, {test_opcode}}, "scr_install"));
  statement_block block = block_of({{opcode::run_script, {0, 4}},
                                    {opcode::val_add, {reg(1), 1}},
                                    {opcode::val_add, {reg(1), 1}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  set_script_debug_hook(nullptr);
  EXPECT_EQ(recorder.stops, (std::vector<int>{1, 2}));
  EXPECT_EQ(g_script_state.registers[1], 2);
}

TEST(compiled_block, a_recursive_script_compiled_again_deep_inside_itself_finishes_every_level) {
  fake_script_host host;
  // Halfway down, the script replaces a handler, so the next level compiles the
  // script again while the outer levels are still running it.
  scoped_handler bump(test_opcode, [](operation_call&) {
    register_operation(opcode::store_sub, find_operation_handler(opcode::store_sub));
  });
  host.module.scripts.push_back(block_of({{opcode::fetch_script_param_0, {local(0)}},
                                          {opcode::try_begin},
                                          {opcode::eq, {local(0), 5}},
                                          {test_opcode},
                                          {opcode::try_end},
                                          {opcode::try_begin},
                                          {opcode::gt, {local(0), 0}},
                                          {opcode::store_sub, {local(1), local(0), 1}},
                                          {opcode::run_script, {0, local(1)}},
                                          {opcode::try_end},
                                          {opcode::val_add, {reg(1), local(0)}}},
                                         "scr_sum"));
  statement_block top = block_of({{opcode::run_script, {0, 10}}});
  EXPECT_TRUE(run_statement_block(top, 0));
  EXPECT_EQ(g_script_state.registers[1], 55);
  EXPECT_TRUE(run_statement_block(top, 0));
  EXPECT_EQ(g_script_state.registers[1], 110);
  EXPECT_TRUE(host.take_messages().empty());
}

// --- calls of scripts already compiled ------------------------------------------------

// From its second call on a script is compiled and runs inside its caller's
// run; each call must still start from cleared locals and see only its own
// parameters.
TEST(compiled_block, every_call_of_a_compiled_script_starts_with_cleared_locals_and_its_own_parameters) {
  using namespace opcode;
  fake_script_host host;
  // r1 gains local 0 before the script sets it (0 on every call); r2 gains the
  // first parameter; r3 gains the second when there is one (the call without
  // it reports the fetch and goes on).
  host.module.scripts.push_back(block_of({{val_add, {reg(1), local(0)}},
                                          {fetch_script_param_0, {local(0)}},
                                          {val_add, {reg(2), local(0)}},
                                          {assign, {local(1), 0}},
                                          {fetch_script_param, {local(1), 2}},
                                          {val_add, {reg(3), local(1)}}},
                                         "scr_sum"));
  statement_block block = block_of({{loop_for_range, {reg(4), 1, 4}},
                                    {run_script, {0, reg(4), 10}},
                                    {run_script, {0, 100}},
                                    {try_end}},
                                   "caller");
  for (int run = 0; run < 2; ++run) {
    g_script_state.registers[1] = g_script_state.registers[2] = g_script_state.registers[3] = 0;
    EXPECT_TRUE(run_statement_block(block, 0));
    EXPECT_EQ(g_script_state.registers[1], 0);
    EXPECT_EQ(g_script_state.registers[2], 1 + 2 + 3 + 3 * 100);
    EXPECT_EQ(g_script_state.registers[3], 3 * 10);
    const std::vector<std::string> messages = host.take_messages();
    ASSERT_EQ(messages.size(), 9u);  // three calls without the second parameter
    EXPECT_EQ(messages[1], "At scr_sum.");
    EXPECT_EQ(messages[2], "At caller.");
  }
}

// A script that opens by fetching its parameters gets them on every call, and
// a call short of one reports the missing one at the fetch, as a first call does.
TEST(compiled_block, a_script_opening_with_fetches_gets_its_parameters_or_reports_the_missing_one) {
  using namespace opcode;
  fake_script_host host;
  host.module.scripts.push_back(block_of({{fetch_script_param_1, {local(1)}},
                                          {fetch_script_param_0, {reg(6)}},
                                          {store_mul, {local(2), reg(6), local(1)}},
                                          {val_add, {reg(5), local(2)}}},
                                         "scr_product"));
  statement_block block = block_of({{loop_for_range, {reg(4), 1, 3}},
                                    {run_script, {0, reg(4), 10}},
                                    {run_script, {0, 1000}},
                                    {try_end}},
                                   "caller");
  for (int run = 0; run < 2; ++run) {
    g_script_state.registers[5] = 0;
    EXPECT_TRUE(run_statement_block(block, 0));
    // 1 x 10 + 2 x 10; the short calls multiply by a cleared local.
    EXPECT_EQ(g_script_state.registers[5], 30);
    EXPECT_EQ(g_script_state.registers[6], 1000);
    EXPECT_EQ(host.take_messages(),
              (std::vector<std::string>{"SCRIPT ERROR ON OPCODE 22: Invalid Script Parameter ID: 1; LINE NO: 0:",
                                        "At scr_product.", "At caller.",
                                        "SCRIPT ERROR ON OPCODE 22: Invalid Script Parameter ID: 1; LINE NO: 0:",
                                        "At scr_product.", "At caller."}));
  }
}

// The general fetch names its parameter by number (1 the first); with a
// constant number a call can pass it opens a script as the fixed forms do, and
// so counts towards what a call does on entering it.
TEST(compiled_block, general_fetches_with_a_constant_index_count_among_a_scripts_opening_fetches) {
  using namespace opcode;
  fake_script_host host;
  struct opening_case {
    const char* what;
    std::vector<op_spec> ops;
    int entry_fetches;
    int entry_params;
  };
  const std::vector<opening_case> cases = {
      {"constants 1 and 2", {{fetch_script_param, {local(0), 1}}, {fetch_script_param, {local(1), 2}}}, 2, 2},
      {"mixed with a fixed form",
       {{fetch_script_param_0, {local(0)}}, {fetch_script_param, {reg(3), 3}}, {val_add, {reg(1), local(0)}}},
       2,
       3},
      {"the last parameter a call can pass", {{fetch_script_param, {local(0), 15}}}, 1, 15},
      {"one past it", {{fetch_script_param, {local(0), 16}}}, 0, 0},
      {"number 0 reports", {{fetch_script_param, {local(0), 0}}, {fetch_script_param_0, {local(1)}}}, 0, 0},
      {"a number read at run time", {{fetch_script_param, {local(0), reg(2)}}}, 0, 0},
      {"after another statement", {{assign, {local(1), 0}}, {fetch_script_param, {local(0), 1}}}, 0, 0},
  };
  for (const opening_case& c : cases) {
    const statement_block block = block_of(c.ops);
    const auto compiled = compile_block(block);
    EXPECT_EQ(compiled->entry_fetches, c.entry_fetches) << c.what;
    EXPECT_EQ(compiled->entry_params, c.entry_params) << c.what;
  }
}

// A script opening with general fetches of constant numbers gets its
// parameters on every call, and a call short of one reports it at the fetch.
TEST(compiled_block, a_script_opening_with_general_fetches_gets_its_parameters_or_reports_the_missing_one) {
  using namespace opcode;
  fake_script_host host;
  // Local 3 is read before anything writes it: 0 on every call.
  host.module.scripts.push_back(block_of({{fetch_script_param, {local(1), 2}},
                                          {fetch_script_param, {reg(6), 1}},
                                          {store_mul, {local(2), reg(6), local(1)}},
                                          {val_add, {reg(5), local(2)}},
                                          {val_add, {reg(7), local(3)}},
                                          {assign, {local(3), 99}}},
                                         "scr_product"));
  statement_block block = block_of({{loop_for_range, {reg(4), 1, 3}},
                                    {run_script, {0, reg(4), 10}},
                                    {run_script, {0, 1000}},
                                    {try_end}},
                                   "caller");
  for (int run = 0; run < 2; ++run) {
    g_script_state.registers[5] = g_script_state.registers[7] = 0;
    EXPECT_TRUE(run_statement_block(block, 0));
    // 1 x 10 + 2 x 10; the short calls multiply by a cleared local.
    EXPECT_EQ(g_script_state.registers[5], 30);
    EXPECT_EQ(g_script_state.registers[6], 1000);
    EXPECT_EQ(g_script_state.registers[7], 0);
    EXPECT_EQ(host.take_messages(),
              (std::vector<std::string>{"SCRIPT ERROR ON OPCODE 23: Invalid Script Parameter ID: 1; LINE NO: 0:",
                                        "At scr_product.", "At caller.",
                                        "SCRIPT ERROR ON OPCODE 23: Invalid Script Parameter ID: 1; LINE NO: 0:",
                                        "At scr_product.", "At caller."}));
  }
}

// One call statement whose script number changes runs each script, and a
// script replaced or moved in the host's table between runs runs as it now
// stands.
TEST(compiled_block, a_call_runs_the_script_the_host_names_now) {
  using namespace opcode;
  fake_script_host host;
  host.module.scripts.push_back(block_of({{fetch_script_param_0, {local(0)}}, {val_add, {reg(1), local(0)}}}));
  host.module.scripts.push_back(block_of({{fetch_script_param_0, {local(0)}}, {val_add, {reg(2), local(0)}}}));
  statement_block block = block_of({{loop_for_range, {reg(4), 0, 4}},
                                    {store_mod, {reg(5), reg(4), 2}},
                                    {run_script, {reg(5), reg(4)}},
                                    {try_end}});
  statement_block fixed = block_of({{run_script, {0, 5}}, {run_script, {0, 5}}});
  for (int run = 0; run < 2; ++run) {
    g_script_state.registers[1] = g_script_state.registers[2] = 0;
    EXPECT_TRUE(run_statement_block(block, 0));
    EXPECT_EQ(g_script_state.registers[1], 0 + 2);
    EXPECT_EQ(g_script_state.registers[2], 1 + 3);
    EXPECT_TRUE(run_statement_block(fixed, 0));
    EXPECT_EQ(g_script_state.registers[1], 0 + 2 + 5 + 5);
  }
  host.module.scripts[0] = block_of({{fetch_script_param_0, {local(0)}}, {val_add, {reg(3), local(0)}}});
  host.module.scripts.resize(64);  // the table moves
  g_script_state.registers[1] = g_script_state.registers[2] = 0;
  EXPECT_TRUE(run_statement_block(fixed, 0));
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 0);
  EXPECT_EQ(g_script_state.registers[2], 1 + 3);
  EXPECT_EQ(g_script_state.registers[3], 5 + 5 + 0 + 2);
  EXPECT_TRUE(host.take_messages().empty());
}

// An operation in the middle of a loop that replaces a script and moves the
// host's table makes the next call of that number run the new script.
TEST(compiled_block, a_script_replaced_by_an_operation_in_the_middle_of_a_loop_runs_at_the_next_call) {
  using namespace opcode;
  fake_script_host host;
  static fake_script_host* current = nullptr;
  current = &host;
  scoped_handler replace(test_opcode, [](operation_call&) {
    current->module.scripts[0] = block_of({{fetch_script_param_0, {local(0)}}, {val_add, {reg(2), local(0)}}});
    current->module.scripts.resize(64);
  });
  host.module.scripts.push_back(block_of({{fetch_script_param_0, {local(0)}}, {val_add, {reg(1), local(0)}}}));
  statement_block block = block_of({{loop_for_range, {reg(4), 0, 5}},
                                    {run_script, {0, reg(4)}},
                                    {try_begin},
                                    {eq, {reg(4), 2}},
                                    {test_opcode},
                                    {try_end},
                                    {try_end}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 0 + 1 + 2);
  EXPECT_EQ(g_script_state.registers[2], 3 + 4);
  EXPECT_TRUE(host.take_messages().empty());
}

// A block run from inside an operation while the deepest possible chain of
// calls is open still makes its own calls, and every level finishes.
TEST(compiled_block, a_block_run_by_an_operation_at_the_deepest_call_makes_its_calls) {
  using namespace opcode;
  fake_script_host host;
  static statement_block* nested = nullptr;
  statement_block nested_block = block_of({{run_script, {1}}}, "nested");
  nested = &nested_block;
  scoped_handler run_nested(test_opcode, [](operation_call&) { run_statement_block(*nested, 0); });
  // Script 0 calls itself down to depth 256, where it runs the nested block.
  host.module.scripts.push_back(block_of({{val_add, {reg(1), 1}},
                                          {try_begin},
                                          {ge, {reg(1), max_script_call_depth}},
                                          {test_opcode},
                                          {else_try},
                                          {run_script, {0}},
                                          {try_end},
                                          {val_add, {reg(4), 1}}},
                                         "scr_deep"));
  host.module.scripts.push_back(block_of({{run_script, {2}}, {val_add, {reg(2), 1}}}, "scr_one"));
  host.module.scripts.push_back(block_of({{val_add, {reg(3), 1}}}, "scr_two"));
  statement_block top = block_of({{run_script, {0}}}, "top");
  for (int run = 0; run < 2; ++run) {
    for (int r = 1; r <= 4; ++r) g_script_state.registers[static_cast<std::size_t>(r)] = 0;
    EXPECT_TRUE(run_statement_block(top, 0));
    EXPECT_EQ(g_script_state.registers[1], max_script_call_depth);
    EXPECT_EQ(g_script_state.registers[2], 1);
    EXPECT_EQ(g_script_state.registers[3], 1);
    EXPECT_EQ(g_script_state.registers[4], max_script_call_depth);
  }
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(compiled_block, loops_with_local_variables_and_bounds) {
  using namespace opcode;
  fake_script_host host;
  statement_block block = block_of({{assign, {local(5), 4}},
                                    {loop_for_range, {local(0), 1, local(5)}},
                                    {val_add, {local(1), local(0)}},
                                    {assign, {local(5), 3}},  // moves the end of the loop
                                    {try_end},
                                    {loop_for_range, {local(2), 7, 7}},  // runs zero times
                                    {assign, {reg(2), 1}},
                                    {try_end},
                                    {assign, {reg(1), local(1)}},
                                    {assign, {reg(3), local(2)}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 1 + 2);
  EXPECT_EQ(g_script_state.registers[2], 0);
  EXPECT_EQ(g_script_state.registers[3], 7);
}

}  // namespace
}  // namespace hm
