/*
 * Tests the statement-block executor by building small blocks from opcode specs and running them
 * through run_statement_block against a fake script host. Each test checks up to three outputs:
 * the block's boolean result, the values left in the global script registers, and the error lines
 * on the host's message list or engine log. Cases cover try/else_try branching, negation and OR
 * chains, counted and object loops, and script calls with parameters and recursion. They also
 * cover depth and nesting limits, id checks, and missing handlers or hosts. The fake host is
 * created before each run, and its module's script table is filled before any block calls into it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "script/program/defined_opcodes.h"
#include "script/interpreter/executor.h"
#include "script/interpreter/interpreter.h"
#include "script/state/script_errors.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

using test::fake_script_host;
using test::local;
using test::make_block;
using test::neg;
using test::op_spec;
using test::reg;
using test::this_or_next;

// Turns each spec into its own one-statement block and appends that statement, so the statements
// keep their order; the name given here is what error trace lines print as "At <name>.".
statement_block block_of(const std::vector<op_spec>& ops, const char* name = "test block") {
  statement_block block = make_block({}, name);
  for (const op_spec& spec : ops) append_operation(block, make_block({spec}).view(0));
  return block;
}

// One table-driven case: the statements, the expected block result, and expected values only for
// the registers listed; a register not in the map is not checked.
struct flow_case {
  const char* name;
  std::vector<op_spec> ops;
  bool result;
  std::map<int, std::int64_t> registers;
};

// The loop cases also show when values are read. A bound register rewritten to 3 inside the body
// stops a 0..5 loop after three passes, so the end is read again on each pass. Setting reg0 to 100
// inside the body does not shorten the loop, so the counter is kept apart from the register.
// Nested loops of 3 and 4 passes give 12. In the loop over 0..3, the pass with reg0 = 2 adds 100
// and the other three add 1, giving 103.
TEST(executor, control_flow) {
  using namespace opcode;
  // Worked numbers: counting 0..5 while adding reg0 to reg1 gives 0+1+2+3+4 = 10 and leaves reg0
  // at 4. Counting down over 0..3 while doing reg1 = reg1*10 + reg0 gives ((2*10)+1)*10+0 = 210.
  // An empty down range 4..4 leaves reg0 at 3. In the "evaluated again" case the true first member
  // skips eq 1 2, the chain's last member, and eq 1 3 is then checked on its own and fails the
  // block.
  const std::vector<flow_case> cases = {
      {"top-level failure ends the block", {{eq, {1, 2}}, {assign, {reg(1), 1}}}, false, {{1, 0}}},
      {"failure inside a block skips to its end",
       {{try_begin}, {eq, {1, 2}}, {assign, {reg(1), 1}}, {try_end}, {assign, {reg(2), 1}}},
       true,
       {{1, 0}, {2, 1}}},
      {"first branch runs, the others are skipped",
       {{try_begin}, {eq, {1, 1}}, {assign, {reg(1), 1}}, {else_try}, {assign, {reg(1), 2}}, {try_end}},
       true,
       {{1, 1}}},
      {"else_try chain takes the first branch whose conditions hold",
       {{try_begin},
        {eq, {1, 2}},
        {assign, {reg(1), 1}},
        {else_try},
        {eq, {1, 1}},
        {assign, {reg(1), 2}},
        {else_try},
        {assign, {reg(1), 3}},
        {try_end},
        {assign, {reg(2), 1}}},
       true,
       {{1, 2}, {2, 1}}},
      {"last else_try runs when every branch before fails",
       {{try_begin},
        {eq, {1, 2}},
        {assign, {reg(1), 1}},
        {else_try},
        {eq, {1, 3}},
        {assign, {reg(1), 2}},
        {else_try},
        {assign, {reg(1), 3}},
        {try_end}},
       true,
       {{1, 3}}},
      {"nested block failure returns to the enclosing branch",
       {{try_begin},
        {try_begin},
        {eq, {1, 2}},
        {assign, {reg(1), 1}},
        {try_end},
        {assign, {reg(2), 1}},
        {else_try},
        {assign, {reg(3), 1}},
        {try_end}},
       true,
       {{1, 0}, {2, 1}, {3, 0}}},
      {"negated false condition holds", {{neg(eq), {1, 2}}, {assign, {reg(1), 1}}}, true, {{1, 1}}},
      {"negated true condition fails", {{neg(eq), {1, 1}}, {assign, {reg(1), 1}}}, false, {{1, 0}}},
      {"or chain: a true member satisfies it and skips the rest",
       {{this_or_next(eq), {1, 2}},
        {this_or_next(eq), {1, 1}},
        {assign, {reg(1), 5}},  // last member: skipped, not run
        {assign, {reg(2), 1}}},
       true,
       {{1, 0}, {2, 1}}},
      {"or chain: the last member decides when the others fail",
       {{this_or_next(eq), {1, 2}}, {this_or_next(eq), {1, 3}}, {eq, {1, 4}}, {assign, {reg(1), 1}}},
       false,
       {{1, 0}}},
      {"or chain: statements after the chain are evaluated again",
       {{this_or_next(eq), {1, 1}}, {eq, {1, 2}}, {eq, {1, 3}}},
       false,
       {}},
      {"or chain with a negated member",
       {{this_or_next(neg(eq)), {1, 1}}, {eq, {2, 2}}, {assign, {reg(1), 1}}},
       true,
       {{1, 1}}},
      {"loop_for_range counts up and leaves the last value",
       {{loop_for_range, {reg(0), 0, 5}}, {val_add, {reg(1), reg(0)}}, {try_end}},
       true,
       {{0, 4}, {1, 10}}},
      {"loop_for_range with p1 = p2 runs zero times and leaves p0 = p1",
       {{loop_for_range, {reg(0), 3, 3}}, {assign, {reg(1), 1}}, {try_end}, {assign, {reg(2), 1}}},
       true,
       {{0, 3}, {1, 0}, {2, 1}}},
      {"loop_for_range_down 0..3 gives 2, 1, 0",
       {{loop_for_range_down, {reg(0), 0, 3}}, {val_mul, {reg(1), 10}}, {val_add, {reg(1), reg(0)}}, {try_end}},
       true,
       {{0, 0}, {1, 210}}},
      {"loop_for_range_down with an empty range runs zero times",
       {{loop_for_range_down, {reg(0), 4, 4}}, {assign, {reg(1), 1}}, {try_end}},
       true,
       {{0, 3}, {1, 0}}},
      {"failing condition in a loop continues with the next iteration",
       {{loop_for_range, {reg(0), 0, 5}}, {ge, {reg(0), 3}}, {val_add, {reg(1), 1}}, {try_end}},
       true,
       {{1, 2}}},
      {"a bound changed in the body moves the end of the loop",
       {{assign, {reg(2), 5}},
        {loop_for_range, {reg(0), 0, reg(2)}},
        {val_add, {reg(1), 1}},
        {assign, {reg(2), 3}},
        {try_end}},
       true,
       {{1, 3}}},
      {"changing the loop variable does not change the iteration",
       {{loop_for_range, {reg(0), 0, 3}}, {val_add, {reg(1), 1}}, {assign, {reg(0), 100}}, {try_end}},
       true,
       {{1, 3}}},
      {"nested loops",
       {{loop_for_range, {reg(0), 0, 3}},
        {loop_for_range, {reg(3), 0, 4}},
        {val_add, {reg(1), 1}},
        {try_end},
        {try_end}},
       true,
       {{1, 12}}},
      {"conditional block inside a loop",
       {{loop_for_range, {reg(0), 0, 4}},
        {try_begin},
        {eq, {reg(0), 2}},
        {val_add, {reg(1), 100}},
        {else_try},
        {val_add, {reg(1), 1}},
        {try_end},
        {try_end}},
       true,
       {{1, 103}}},
      {"locals start at 0 and belong to the run", {{val_add, {local(3), 1}}, {assign, {reg(1), local(3)}}}, true,
       {{1, 1}}},
      {"stray try_end does nothing", {{try_end}, {assign, {reg(1), 1}}}, true, {{1, 1}}},
      {"statements 24 to 29 have no effect", {{24}, {neg(29)}, {assign, {reg(1), 1}}}, true, {{1, 1}}},
  };
  // Each case builds its own fake host, so messages from one case cannot show up in the next;
  // every case here must run without producing any message.
  for (const flow_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_script_host host;
    statement_block block = block_of(c.ops);
    EXPECT_EQ(run_statement_block(block, 0), c.result);
    // Only the registers named in the case are compared, and a mismatch prints the register index.
    for (const auto& [index, value] : c.registers) EXPECT_EQ(g_script_state.registers[index], value) << "reg " << index;
    EXPECT_TRUE(host.take_messages().empty());
  }
}

TEST(executor, script_calls_pass_parameters_and_recurse) {
  using namespace opcode;
  fake_script_host host;
  // Script 0 adds its two parameters; script 1 picks parameter p1 (from 1);
  // script 2 is the factorial of its parameter, recursively, in register 0.
  host.module.scripts.push_back(block_of(
      {{fetch_script_param_0, {reg(5)}}, {fetch_script_param_1, {reg(6)}}, {store_add, {reg(7), reg(5), reg(6)}}},
      "scr_add"));
  // fetch_script_param with 3 picks the third parameter counting from 1, so the call passing 10,
  // 20, 30 leaves 30 in reg8.
  host.module.scripts.push_back(block_of({{fetch_script_param, {reg(8), 3}}}, "scr_third"));
  // Each recursive call has its own locals: local(0) keeps that call's parameter across the inner
  // call, so reg0 builds up as 1, 2*1, 3*2, and so on up to 10! = 3628800.
  host.module.scripts.push_back(block_of({{fetch_script_param_0, {local(0)}},
                                          {try_begin},
                                          {gt, {local(0), 1}},
                                          {store_sub, {local(1), local(0), 1}},
                                          {run_script, {2, local(1)}},
                                          {val_mul, {reg(0), local(0)}},
                                          {else_try},
                                          {assign, {reg(0), 1}},
                                          {try_end}},
                                         "scr_factorial"));
  // scr_fails is script 3; with four scripts in the table, 4 and -1 lie outside it.
  host.module.scripts.push_back(block_of({{eq, {1, 2}}}, "scr_fails"));

  // The first call passes 3 and 4, so scr_add leaves 3 + 4 = 7 in reg7; reg9 being set shows every
  // call returned true and the block ran to its end.
  statement_block caller = block_of({{run_script, {0, 3, 4}},
                                     {run_script, {1, 10, 20, 30}},
                                     {run_script, {2, 10}},
                                     {assign, {reg(9), 1}}});
  EXPECT_TRUE(run_statement_block(caller, 0));
  EXPECT_EQ(g_script_state.registers[7], 7);
  EXPECT_EQ(g_script_state.registers[8], 30);
  EXPECT_EQ(g_script_state.registers[0], 3628800);
  EXPECT_EQ(g_script_state.registers[9], 1);

  // A callee that fails makes the call fail, silently; so does a script
  // number outside the table, which is said (below).
  for (std::int64_t script : {3, 4, -1}) {
    // reg10 must stay 0, because a failed call ends the block before the assign.
    statement_block failing = block_of({{run_script, {script}}, {assign, {reg(10), 1}}});
    EXPECT_FALSE(run_statement_block(failing, 0)) << script;
    EXPECT_EQ(g_script_state.registers[10], 0);
    // Only the failing callee is checked for silence; lines from the out-of-table numbers stay on
    // the host's list unchecked.
    if (script == 3) {
      EXPECT_TRUE(host.take_messages().empty());
    }
  }
}

// A call to a script the module does not have fails its block, as the game
// goes on; the first time each calling block does so, one line names that
// block and the script (the module here has two scripts, 0 and 1).
TEST(executor, a_call_to_a_missing_script_is_told_once_per_calling_block) {
  using namespace opcode;
  fake_script_host host;
  host.module.scripts.push_back(block_of({{assign, {reg(1), 1}}}, "script: set_one"));
  host.module.scripts.push_back(block_of({{run_script, {99}}, {assign, {reg(2), 1}}}, "script: calls_99"));
  // LINE NO 2 is the index of run_script 99, counted from 0: statements 0 and 1 ran, setting reg3
  // and reg1 through script 0, and statement 3 did not.
  statement_block option = block_of({{assign, {reg(3), 3}}, {run_script, {0}}, {run_script, {99}}, {assign, {reg(4), 4}}},
                                    "menu start_game_0 item start_quick consequence");
  // The trigger's only statement calls script 1, whose first statement calls 99, so the expected
  // line names script: calls_99 at LINE NO 0.
  statement_block trigger = block_of({{run_script, {1}}}, "Simple trigger no: 2");
  const std::string option_line =
      "SCRIPT ERROR: menu start_game_0 item start_quick consequence calls script 99, which does not exist (the module "
      "has 2 scripts); the rest of the block is skipped. LINE NO: 2";
  const std::string script_line =
      "SCRIPT ERROR: script: calls_99 calls script 99, which does not exist (the module has 2 scripts); the rest of "
      "the block is skipped. LINE NO: 0";
  // Run after run (the later ones on the compiled form): the statements
  // before the call ran, those after it did not, and the line came once.
  for (int run = 0; run < 3; ++run) {
    // Clears the registers the block sets, so each run must set them again rather than pass on
    // values left over.
    g_script_state.registers[1] = g_script_state.registers[3] = g_script_state.registers[4] = 0;
    EXPECT_FALSE(run_statement_block(option, 0));
    EXPECT_EQ(g_script_state.registers[1], 1);
    EXPECT_EQ(g_script_state.registers[3], 3);
    EXPECT_EQ(g_script_state.registers[4], 0);
    // The line is expected on run 0 only; later runs of the same block fail silently.
    EXPECT_EQ(host.take_messages(), run == 0 ? std::vector<std::string>{option_line} : std::vector<std::string>{});
  }
  // A script calling it is a caller of its own; the trigger that called that
  // script fails with it, without a line of its own.
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(run_statement_block(trigger, 0));
    EXPECT_EQ(g_script_state.registers[2], 0);
    // The same rule holds for the calling script: its line comes on the first run only, and the
    // trigger adds no line of its own.
    EXPECT_EQ(host.take_messages(), run == 0 ? std::vector<std::string>{script_line} : std::vector<std::string>{});
  }
  // Said in the log as on the message list.
  ASSERT_FALSE(host.engine.log.empty());
  // The last log entry is the script's line, so the log receives the same text as the message
  // list.
  EXPECT_EQ(host.engine.log.back(), script_line);
}

TEST(executor, call_with_one_parameter_gives_the_callee_none) {
  fake_script_host host;
  host.module.scripts.push_back(block_of({{opcode::fetch_script_param_0, {reg(1)}}, {opcode::assign, {reg(2), 1}}},
                                         "scr_callee"));
  statement_block caller = block_of({{opcode::run_script, {0}}}, "scr_caller");
  // reg1 is preset to 55, so an unchanged value shows the failed fetch stored nothing.
  g_script_state.registers[1] = 55;
  // The fetch fails its check, goes on, and the call still succeeds.
  EXPECT_TRUE(run_statement_block(caller, 0));
  EXPECT_EQ(g_script_state.registers[1], 55);
  EXPECT_EQ(g_script_state.registers[2], 1);
  // One error line, then one "At" line per block, from the callee outward to the caller.
  EXPECT_EQ(host.take_messages(),
            (std::vector<std::string>{"SCRIPT ERROR ON OPCODE 21: Invalid Script Parameter ID: 0; LINE NO: 0:",
                                      "At scr_callee.", "At scr_caller."}));
}

TEST(executor, error_deep_in_a_call_chain_names_every_block_on_the_way_out) {
  fake_script_host host;
  // The assign after the call in scr_outer only matters if the call returns true.
  host.module.scripts.push_back(block_of({{opcode::run_script, {1}}, {opcode::assign, {reg(1), 1}}}, "scr_outer"));
  host.module.scripts.push_back(
      block_of({{opcode::assign, {reg(1), 1}}, {opcode::assign, {reg(200), 1}}, {opcode::assign, {reg(2), 2}}},
               "scr_inner"));
  statement_block top = block_of({{opcode::assign, {reg(3), 3}}, {opcode::run_script, {0}}}, "menu block");
  // The second run finds the scripts compiled, as a game's later calls do.
  for (int run = 0; run < 2; ++run) {
    // Cleared so that run 1 must also reach the third statement of scr_inner after its error.
    g_script_state.registers[2] = 0;
    EXPECT_TRUE(run_statement_block(top, 0));
    // Register 200 is rejected with two lines, both at LINE NO 1, the second statement of
    // scr_inner. They are followed by the trace from the innermost block out to the top block.
    EXPECT_EQ(host.take_messages(),
              (std::vector<std::string>{"Invalid register no in operation = 2133, param0 = 200 param1 = 1; LINE NO: 1:",
                                        "illegal register no.; LINE NO: 1:", "At scr_inner.", "At scr_outer.",
                                        "At menu block."}));
    // The statements after the bad one still ran.
    EXPECT_EQ(g_script_state.registers[2], 2);
  }
}

TEST(executor, runaway_recursion_fails_the_call_instead_of_the_stack) {
  fake_script_host host;
  // scr_self adds 1 to reg1 before calling itself, so reg1 counts the depths that ran. The first
  // call past the limit fails, each enclosing call fails with it, and the top block returns false.
  host.module.scripts.push_back(block_of({{opcode::val_add, {reg(1), 1}}, {opcode::run_script, {0}}}, "scr_self"));
  statement_block top = block_of({{opcode::run_script, {0}}}, "top");
  EXPECT_FALSE(run_statement_block(top, 0));
  // Depth 0 is the top block; scripts run at depths 1 to 256.
  EXPECT_EQ(g_script_state.registers[1], max_script_call_depth);
  // The call that goes too deep fails silently: no player sees a line for it.
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(executor, block_control_word_that_is_no_statement_fails_the_block) {
  // Each word is placed where a statement is expected inside a try block; the flagged control
  // words and the numbers 0, 2 and 13 are not accepted as statements there.
  for (std::uint32_t word : {neg(opcode::try_begin), std::uint32_t{2}, std::uint32_t{0}, std::uint32_t{13},
                             this_or_next(opcode::loop_for_range)}) {
    fake_script_host host;
    statement_block block = block_of({{opcode::try_begin}, {word}, {opcode::assign, {reg(1), 1}}, {opcode::try_end}});
    EXPECT_FALSE(run_statement_block(block, 0));
    EXPECT_EQ(g_script_state.registers[1], 0);
    // The word is printed as a signed 32-bit number, so a word with high flag bits prints as its
    // int32 value.
    EXPECT_EQ(host.take_messages(),
              (std::vector<std::string>{"invalid opcode " + std::to_string(static_cast<std::int32_t>(word)) +
                                            "; LINE NO: 1:",
                                        "At test block."}));
  }
}

TEST(executor, nesting_deeper_than_the_frame_stack_fails_the_block) {
  // Exactly max_block_frames nested try_begin fit; one more fails the whole block.
  for (int depth : {max_block_frames, max_block_frames + 1}) {
    fake_script_host host;
    std::vector<op_spec> ops;
    for (int i = 0; i < depth; ++i) ops.push_back({opcode::try_begin});
    ops.push_back({opcode::assign, {reg(1), 1}});
    for (int i = 0; i < depth; ++i) ops.push_back({opcode::try_end});
    ops.push_back({opcode::assign, {reg(2), 1}});
    statement_block block = block_of(ops);
    const bool fits = depth <= max_block_frames;
    EXPECT_EQ(run_statement_block(block, 0), fits);
    EXPECT_EQ(g_script_state.registers[1], fits ? 1 : 0);
    EXPECT_EQ(g_script_state.registers[2], fits ? 1 : 0);
    // In the failing case the extra try_begin sits at statement index 128, which the line reports;
    // nothing after it runs, so reg1 and reg2 stay 0.
    const std::vector<std::string> expected =
        fits ? std::vector<std::string>{}
             : std::vector<std::string>{"Blocks nested deeper than 128 levels.; LINE NO: 128:", "At test block."};
    EXPECT_EQ(host.take_messages(), expected);
  }
}

// A stand-in operation with an id check, and one that reads the context word.
class test_operations {
 public:
  // Opcode numbers this class takes over for its two handlers while an instance lives.
  static constexpr std::uint32_t troop_test = 2384;
  static constexpr std::uint32_t read_context = 2385;
  // Saves whatever handlers those numbers had before installing the test ones; the destructor puts
  // the saved ones back, so later tests see the table unchanged.
  test_operations() {
    old_troop_ = find_operation_handler(troop_test);
    old_context_ = find_operation_handler(read_context);
    register_operation(troop_test, [](operation_call& c) {
      // On a failed id check the handler returns without setting result; the cases below show the
      // statement then counts as true.
      if (!validate_troop_id(c.value[0])) return;
      c.result = c.value[0] == 0;
    });
    // Stores the context word given to run_statement_block into the first parameter.
    register_operation(read_context, [](operation_call& c) { c.store(c.context); });
  }
  ~test_operations() {
    register_operation(troop_test, old_troop_);
    register_operation(read_context, old_context_);
  }

 private:
  operation_handler old_troop_;
  operation_handler old_context_;
};

TEST(executor, failed_id_check_counts_as_true_and_negation_inverts_it) {
  fake_script_host host;
  test_operations ops;
  // With three troops, id 1 passes the check and gives false (it is not 0), while id 7 fails the
  // check.
  host.module.troops = 3;
  struct check_case {
    const char* name;
    std::vector<op_spec> ops;
    bool result;
    int errors;
  };
  const std::vector<check_case> cases = {
      {"valid id, condition false", {{test_operations::troop_test, {1}}}, false, 0},
      {"invalid id counts as true", {{test_operations::troop_test, {7}}}, true, 1},
      {"negated invalid id is false", {{neg(test_operations::troop_test), {7}}}, false, 1},
      {"invalid id satisfies an or chain",
       {{this_or_next(test_operations::troop_test), {7}}, {opcode::eq, {1, 2}}},
       true,
       1},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    statement_block block = block_of(c.ops);
    EXPECT_EQ(run_statement_block(block, 0), c.result);
    const std::vector<std::string> messages = host.take_messages();
    // Each failed check gives exactly two lines: the error and one trace line for the block.
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(2 * c.errors));
    if (c.errors) {
      // Named by its opcode, without the negation or OR bit.
      const std::uint32_t number = c.ops[0].word & opcode_bits_mask;
      EXPECT_EQ(messages[0], "SCRIPT ERROR ON OPCODE " + std::to_string(number) + ": Invalid Troop ID: 7; LINE NO: 0:");
      EXPECT_EQ(messages[1], "At test block.");
    }
  }
}

TEST(executor, context_word_reaches_operations_and_called_scripts) {
  fake_script_host host;
  test_operations ops;
  host.module.scripts.push_back(block_of({{test_operations::read_context, {reg(2)}}}, "scr_context"));
  statement_block block = block_of({{test_operations::read_context, {reg(1)}}, {opcode::run_script, {0}}});
  // Both registers hold game_menu afterwards, so the context word is handed unchanged into the
  // called script.
  EXPECT_TRUE(run_statement_block(block, script_context::game_menu));
  EXPECT_EQ(g_script_state.registers[1], script_context::game_menu);
  EXPECT_EQ(g_script_state.registers[2], script_context::game_menu);
}

TEST(executor, defined_operation_without_handler_counts_as_false_and_logs_once) {
  fake_script_host host;
  // Every operation of the language has its handler now: one is taken away
  // for the test and given back after it.
  std::uint32_t unbuilt = opcode::first_operation;
  while (unbuilt <= opcode::last_operation && !(is_defined_opcode(unbuilt) && unbuilt != opcode::assign)) ++unbuilt;
  // The search stops at the first defined opcode other than assign; the assert makes sure one was
  // found in the operation range.
  ASSERT_LE(unbuilt, opcode::last_operation);
  // Keeps the handler when taken is built and registers it again on scope exit, also when an
  // assertion returns early.
  struct handler_taken_away {
    std::uint32_t number;
    operation_handler kept = find_operation_handler(number);
    ~handler_taken_away() { register_operation(number, kept); }
  } taken{unbuilt};
  register_operation(unbuilt, nullptr);
  statement_block block = block_of({{unbuilt, {1}}, {opcode::assign, {reg(1), 1}}});
  EXPECT_FALSE(run_statement_block(block, 0));
  statement_block negated = block_of({{neg(unbuilt), {1}}, {opcode::assign, {reg(1), 1}}});
  // Both runs fail: negation does not turn a missing handler into true, and the assign after it
  // never runs.
  EXPECT_FALSE(run_statement_block(negated, 0));
  EXPECT_EQ(g_script_state.registers[1], 0);
  const std::string line = "opcode " + std::to_string(unbuilt) + " has no handler yet";
  // The missing-handler line must reach the log once across both runs, and nothing goes to the
  // player's message list.
  const int logged = static_cast<int>(std::count_if(host.engine.log.begin(), host.engine.log.end(), [&](const auto& l) {
    return l.find(line) != std::string::npos;
  }));
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(host.take_messages().empty());
}

TEST(executor, undefined_number_inside_the_table_is_unrecognized_and_true) {
  fake_script_host host;
  // The test only means something if 1500 is undefined.
  ASSERT_FALSE(is_defined_opcode(1500));
  statement_block block = block_of({{1500}, {opcode::assign, {reg(1), 1}}});
  // Unlike a missing handler, an undefined number counts as true and the block goes on.
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 1);
  EXPECT_EQ(host.take_messages(),
            (std::vector<std::string>{"Unrecognized opcode 1500.; LINE NO: 0:", "At test block."}));
}

TEST(executor, opcode_beyond_the_table_is_unrecognized_and_true) {
  fake_script_host host;
  // 3000 lies past the opcode table, and it is reported the same way as an undefined number inside
  // it.
  statement_block block = block_of({{3000}, {opcode::assign, {reg(1), 1}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 1);
  EXPECT_EQ(host.take_messages(),
            (std::vector<std::string>{"Unrecognized opcode 3000.; LINE NO: 0:", "At test block."}));
  // The lines go to the log too, in the error colour on screen.
  EXPECT_EQ(host.engine.log.back(), "At test block.");
}

TEST(executor, loops_over_parties_agents_and_attached_parties) {
  using namespace opcode;
  fake_script_host host;
  host.campaign.add_party(0);
  host.campaign.add_party(1, 0);  // removed
  host.campaign.add_party(2);
  // Party 5 has parties 2 and 0 attached, in that order.
  host.campaign.add_party(5, 1, {2, 0});
  host.mission.agents = {true, false, true, true};
  // Each loop appends (value + 1) as a decimal digit to its register.
  auto digits = [](std::uint32_t loop, std::vector<std::int64_t> params, int out) {
    return std::vector<op_spec>{{loop, params},
                                {val_mul, {reg(out), 10}},
                                {val_add, {reg(out), reg(0)}},
                                {val_add, {reg(out), 1}},
                                {try_end}};
  };
  struct loop_case {
    const char* name;
    std::vector<op_spec> ops;
    std::int64_t digits;
  };
  // Worked digits: active parties 0, 2, 5 give 1, 3, 6 = 136; live agents at indices 0, 2, 3 give
  // 134; party 5's attached parties 2 then 0 give 31.
  const std::vector<loop_case> cases = {
      {"active parties", digits(loop_for_parties, {reg(0)}, 1), 136},
      {"live agents", digits(loop_for_agents, {reg(0)}, 1), 134},
      {"attached parties", digits(loop_for_attached_parties, {reg(0), 5}, 1), 31},
      {"party without attached parties", digits(loop_for_attached_parties, {reg(0), 2}, 1), 0},
  };
  for (const loop_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is shared by all cases, so the registers are zeroed before each one.
    g_script_state.registers.fill(0);
    statement_block block = block_of(c.ops);
    EXPECT_TRUE(run_statement_block(block, 0));
    EXPECT_EQ(g_script_state.registers[1], c.digits);
    EXPECT_TRUE(host.take_messages().empty());
  }

  // A removed party has no attached parties to loop over: the check reports it.
  statement_block removed = block_of(digits(loop_for_attached_parties, {reg(0), 1}, 1));
  g_script_state.registers.fill(0);
  // The failed party check reports an error, the body never runs, and the block still returns
  // true.
  EXPECT_TRUE(run_statement_block(removed, 0));
  EXPECT_EQ(g_script_state.registers[1], 0);
  EXPECT_EQ(host.take_messages(), (std::vector<std::string>{
                                       "SCRIPT ERROR ON OPCODE 15: Invalid Party ID: 1; LINE NO: 0:", "At test block."}));

  // No mission agents: the body never runs.
  host.mission.agents.clear();
  statement_block agents = block_of(digits(loop_for_agents, {reg(0)}, 1));
  g_script_state.registers.fill(0);
  // The agent loop over an empty list also returns true with no body pass.
  EXPECT_TRUE(run_statement_block(agents, 0));
  EXPECT_EQ(g_script_state.registers[1], 0);
}

TEST(executor, message_lines_use_the_error_colour) {
  fake_script_host host;
  // An out-of-range register gives two error lines plus one trace line, three lines in all.
  statement_block block = block_of({{opcode::assign, {reg(128), 1}}});
  run_statement_block(block, 0);
  ASSERT_EQ(host.ui.messages.size(), 3u);
  // Every line must carry exactly this colour value.
  for (const auto& line : host.ui.messages) EXPECT_EQ(line.colour, 0xFFFF5555u);
}

// A script run without one of its neighbours is the program's fault: the
// run stops with a fatal error naming the missing host, before any statement
// runs, rather than answering as if the neighbour had nothing.
TEST(executor, a_run_without_a_neighbour_is_fatal_and_names_it) {
  using namespace opcode;
  fake_script_host host;
  // Keeps the fully wired host so each case can null one pointer and the end of the test can
  // restore it.
  const script_host full = current_script_host();
  // The engine pointer is not nulled in any case.
  const std::pair<script_host, const char*> cases[] = {
      {script_host{nullptr, full.campaign, full.mission, full.ui, full.render, full.engine}, "module"},
      {script_host{full.module, nullptr, full.mission, full.ui, full.render, full.engine}, "campaign"},
      {script_host{full.module, full.campaign, nullptr, full.ui, full.render, full.engine}, "mission"},
      {script_host{full.module, full.campaign, full.mission, nullptr, full.render, full.engine}, "user interface"},
      {script_host{full.module, full.campaign, full.mission, full.ui, nullptr, full.engine}, "render"},
  };
  for (const auto& [hosts, name] : cases) {
    SCOPED_TRACE(name);
    set_script_host(hosts);
    g_script_state.registers[1] = 0;
    statement_block block = block_of({{assign, {reg(1), 5}}});
    // While throws is alive, the run is expected to end in a fatal_error exception, caught below.
    scoped_fatal_throw throws;
    try {
      run_statement_block(block, 0);
      ADD_FAILURE() << "the run went on";
    } catch (const fatal_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("without a ") + name + " host"), std::string::npos)
          << e.what();
    }
    // reg1 still 0 shows the check came before the assign ran.
    EXPECT_EQ(g_script_state.registers[1], 0);
  }
  // With the full host restored, the same kind of block runs and sets reg1 to 5.
  set_script_host(full);
  statement_block block = block_of({{assign, {reg(1), 5}}});
  EXPECT_TRUE(run_statement_block(block, 0));
  EXPECT_EQ(g_script_state.registers[1], 5);
}

}  // namespace
}  // namespace hm
