/*
 * Checks how the interpreter reads and stores operation parameters by their tag: registers, global
 * variables, locals, strings and object ids. Reads go through evaluate_operand and stores through
 * store_lvalue or a whole assign operation. The tests also check how the global variable vector
 * grows, what reset keeps, and how format_text hands {tokens} to the engine. Each test first
 * builds a fake_script_host, which installs the fake host and resets the shared g_script_state and
 * g_interpreter, so values never carry over from one test to the next. Reported errors are read
 * back and drained with take_messages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/interpreter/executor.h"
#include "script/interpreter/interpreter.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::gvar;
using test::local;
using test::make_block;
using test::reg;

// Payloads of 2^32 plus a small index show that only the low 32 bits pick the register or id.
constexpr std::int64_t two_pow_32 = std::int64_t{1} << 32;

// Evaluates parameter 0 of an operation made of one parameter.
std::int64_t evaluate(std::int64_t param, std::int64_t* locals, int& tag) {
  single_operation op;
  op.opcode_word = 2133;
  op.param_count = 1;
  op.params[0] = param;
  return evaluate_operand(op, 0, locals, tag);
}

// Index 127 is the last valid register and local, and 65535 is the last valid global; each case
// also has a neighbour one past that limit.
TEST(operand, reads_by_tag_and_range) {
  fake_script_host host;
  g_script_state.registers[127] = 71;
  g_script_state.registers[5] = -9;
  // Writing global 65535 grows the vector to 65536 entries, so global 40000 exists but was never
  // set and reads as 0 with no error.
  set_global_variable(65535, 33);
  std::int64_t locals[script_local_count] = {};
  locals[127] = 44;
  struct read_case {
    const char* name;
    std::int64_t param;
    std::int64_t value;
    int tag;
    // A null error means the read must report nothing.
    const char* error;  // null: none
  };
  // An out-of-range read yields 0 and reports one message, yet the tag is still set from the
  // operand; every other tag reads its payload as the value.
  const read_case cases[] = {
      {"negative constant", -7, -7, 0, nullptr},
      {"plain constant", 123456, 123456, 0, nullptr},
      {"register 127", reg(127), 71, 1, nullptr},
      {"register 128", reg(128), 0, 1,
       "Invalid register no in operation = 2133, param0 = 128 param1 = 0; LINE NO: 0:"},
      // The register index is the low 32 bits of the payload.
      {"register by low 32 bits", reg(two_pow_32 + 5), -9, 1, nullptr},
      {"global 65535", gvar(65535), 33, 2, nullptr},
      {"global 65536", gvar(65536), 0, 2,
       "Invalid variable no in operation = 2133, param0 = 65536 param1 = 0; LINE NO: 0:"},
      {"global never written", gvar(40000), 0, 2, nullptr},
      {"local 127", local(127), 44, 17, nullptr},
      {"local 128", local(128), 0, 17,
       "Invalid local variable no in operation = 2133, param0 = 128 param1 = 0; LINE NO: 0:"},
      {"module string", make_operand(operand_tag::module_string, 12), 12, 3, nullptr},
      {"quick string", make_operand(operand_tag::quick_string, 7), 7, 22, nullptr},
      {"object id", make_operand(5, 301), 301, 5, nullptr},
  };
  // take_messages drains the fake's log, so each case sees only its own messages.
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from -1 shows that evaluate_operand always writes the tag.
    int tag = -1;
    EXPECT_EQ(evaluate(c.param, locals, tag), c.value);
    EXPECT_EQ(tag, c.tag);
    const std::vector<std::string> expected = c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{};
    EXPECT_EQ(host.take_messages(), expected);
  }
}

// The value 2^32 + 5 is stored through each of the three destination tags in turn.
TEST(operand, stores_keep_64_bits_in_registers_and_locals_and_32_in_globals) {
  fake_script_host host;
  std::int64_t locals[script_local_count] = {};
  const std::int64_t big = two_pow_32 + 5;
  for (std::int64_t destination : {reg(3), gvar(9), local(4)}) {
    single_operation op;
    op.opcode_word = 2133;
    op.param_count = 1;
    op.params[0] = destination;
    store_lvalue(op, locals, big);
  }
  EXPECT_EQ(g_script_state.registers[3], big);
  // The global kept only the low 32 bits: 2^32 + 5 becomes 5.
  EXPECT_EQ(get_global_variable(9), 5);
  EXPECT_EQ(locals[4], big);

  // The low 32 bits read back sign-extended.
  set_global_variable(10, static_cast<std::int32_t>(0xFFFFFFFEu));
  EXPECT_EQ(get_global_variable(10), -2);
  EXPECT_TRUE(host.take_messages().empty());
}

// The size is the smallest power of two above the index, but at least 16: index 16 gives 32, and
// index 100 gives 128.
TEST(operand, global_vector_grows_by_powers_of_two_to_the_limit) {
  fake_script_host host;
  struct growth_case {
    std::int64_t index;
    std::size_t size;
  };
  for (const growth_case& c : {growth_case{0, 16}, growth_case{15, 16}, growth_case{16, 32}, growth_case{100, 128},
                               growth_case{65535, 65536}}) {
    // Resetting before each case empties the vector, so its size comes from that single store.
    g_script_state.reset();
    set_global_variable(c.index, 1);
    EXPECT_EQ(g_script_state.global_variables.size(), c.size) << c.index;
    EXPECT_EQ(get_global_variable(c.index), 1);
  }
}

// Each destination is used by a real assign of 77, run as a one-operation block.
TEST(operand, bad_destinations_report_and_store_nothing) {
  fake_script_host host;
  g_script_state.registers.fill(0);
  struct store_case {
    std::int64_t destination;
    std::vector<std::string> errors;
  };
  // Every parameter is read before the operation runs, so a bad register,
  // variable or local destination is reported twice: read, then stored.
  const store_case cases[] = {
      {reg(128),
       {"Invalid register no in operation = 2133, param0 = 128 param1 = 77; LINE NO: 0:",
        "illegal register no.; LINE NO: 0:"}},
      {gvar(65536),
       {"Invalid variable no in operation = 2133, param0 = 65536 param1 = 77; LINE NO: 0:",
        "illegal variable no.; LINE NO: 0:"}},
      {local(128),
       {"Invalid local variable no in operation = 2133, param0 = 128 param1 = 77; LINE NO: 0:",
        "illegal local variable no.; LINE NO: 0:"}},
      {-1, {"Illegal lvalue in statement; Opcode = 2133; LINE NO: 0:"}},
      {42, {"Illegal lvalue in statement; Opcode = 2133; LINE NO: 0:"}},
      {make_operand(operand_tag::module_string, 1), {"Illegal lvalue in statement; Opcode = 2133; LINE NO: 0:"}},
  };
  // Every expected message list ends with a line naming the block, added after the store errors.
  for (const store_case& c : cases) {
    statement_block block = make_block({{opcode::assign, {c.destination, 77}}});
    // Counts as true: a bad store is reported and the operation goes on.
    EXPECT_TRUE(run_statement_block(block, 0));
    std::vector<std::string> expected = c.errors;
    expected.push_back("At test block.");
    EXPECT_EQ(host.take_messages(), expected);
  }
  // None of the rejected stores reached a global or a register.
  EXPECT_TRUE(g_script_state.global_variables.empty());
  for (std::int64_t r : g_script_state.registers) EXPECT_EQ(r, 0);
}

// reset restores the trigger, multiplier and music fields to their defaults and clears the
// globals, but leaves the numeric and string registers as they were.
TEST(operand, reset_clears_game_values_and_keeps_registers) {
  fake_script_host host;
  g_script_state.registers[1] = 5;
  g_script_state.string_registers[2] = "kept";
  g_script_state.trigger_param_1 = 3;
  g_script_state.trigger_result = 4;
  g_script_state.fixed_point_multiplier = 1000;
  g_script_state.music_requested_track = 7;
  set_global_variable(1, 9);
  g_script_state.reset();
  EXPECT_EQ(g_script_state.registers[1], 5);
  EXPECT_EQ(g_script_state.string_registers[2], "kept");
  EXPECT_EQ(g_script_state.trigger_param_1, -100000);
  EXPECT_EQ(g_script_state.trigger_param_2, -100000);
  EXPECT_EQ(g_script_state.trigger_result, 0);
  EXPECT_EQ(g_script_state.fixed_point_multiplier, 100);
  EXPECT_EQ(g_script_state.music_requested_track, -1);
  EXPECT_EQ(g_script_state.music_request_kind, 0);
  EXPECT_EQ(g_script_state.music_requested_one_shot, -1);
  EXPECT_EQ(get_global_variable(1), 0);
}

// The fake expander returns each token wrapped in angle brackets and logs it. A token keeps its
// nested braces whole, an unclosed brace runs to the end of the text, and ^ becomes a line break.
TEST(format_text, hands_nested_tokens_to_the_expander_and_turns_carets_into_line_breaks) {
  fake_script_host host;
  struct text_case {
    const char* text;
    const char* shown;
    std::vector<std::string> tokens;
  };
  const text_case cases[] = {
      {"{a{b}c}^x", "<a{b}c>\nx", {"a{b}c"}},
      {"Hello {reg0} and {s1}!", "Hello <reg0> and <s1>!", {"reg0", "s1"}},
      {"open {token", "open <token>", {"token"}},
      {"no tokens", "no tokens", {}},
      {"", "", {}},
  };
  for (const text_case& c : cases) {
    // The fake appends to expanded_tokens on every expansion, so the log is cleared before each
    // case.
    host.engine.expanded_tokens.clear();
    EXPECT_EQ(std::string(format_text(ruv_string(c.text)).view()), c.shown) << c.text;
    EXPECT_EQ(host.engine.expanded_tokens, c.tokens) << c.text;
  }
}

}  // namespace
}  // namespace hm
