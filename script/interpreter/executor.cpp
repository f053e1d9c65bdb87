#include "script/interpreter/executor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "script/interpreter/arithmetic.h"
#include "script/interpreter/compiled_block.h"
#include "script/interpreter/interpreter.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

script_debug_hook* g_debug_hook = nullptr;

std::int32_t evaluate32(const operation_view& op, int index, const std::int64_t* locals) {
  int tag = 0;
  return static_cast<std::int32_t>(evaluate_operand(op, index, locals, tag));
}

std::int64_t evaluate64(const operation_view& op, int index, const std::int64_t* locals) {
  int tag = 0;
  return evaluate_operand(op, index, locals, tag);
}

// Counters step with 32-bit wrap-around, as they compare: as signed 32-bit.
std::int32_t wrap_add(std::int32_t value, std::int32_t step) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
}

// A block-control word the executor does not know, or a nesting deeper than the
// frame stack: the block cannot go on sensibly, so it ends as failed. The game
// goes on.
void report_invalid_word(std::uint32_t word) {
  report_script_error_f("invalid opcode %d", static_cast<std::int32_t>(word));
}

void report_nesting_too_deep() {
  report_script_error_f("Blocks nested deeper than %d levels.", max_block_frames);
}

// The block a run_script statement calls from a run at depth, or null when
// the call fails without a word: a number outside the module's scripts (the
// host answers null for those), or runaway recursion, which would otherwise
// exhaust the stack.
statement_block* callable_script(std::int64_t script, int depth) {
  if (static_cast<std::uint64_t>(script) > INT32_MAX || depth >= max_script_call_depth) return nullptr;
  return current_script_host().module->script_block(static_cast<int>(script));
}

}  // namespace

script_debug_hook* set_script_debug_hook(script_debug_hook* hook) {
  script_debug_hook* old = g_debug_hook;
  g_debug_hook = hook;
  return old;
}

bool push_block_frame(block_frames& frames, std::int32_t statement, std::int32_t value) {
  if (frames.count >= max_block_frames) return false;
  frames.frames[frames.count++] = block_frame{statement, value};
  return true;
}

namespace {

// Whether the loop of the innermost frame goes on.
[[gnu::always_inline]] inline bool test_loop_condition(const statement_block& block, std::int64_t* locals,
                                                      const block_frames& frames) {
  if (frames.count == 0) return false;
  const block_frame& frame = frames.frames[frames.count - 1];
  const operation_view opener = block.view(frame.statement);
  const script_host& host = current_script_host();
  switch (opener.opcode_word) {
    case opcode::loop_for_range:
      return frame.value < evaluate32(opener, 2, locals);
    case opcode::loop_for_range_down:
      return frame.value >= evaluate32(opener, 1, locals);
    case opcode::loop_for_agents:
      return frame.value < host.mission->agent_slot_count();
    case opcode::loop_for_parties:
      return frame.value < host.campaign->party_end_id();
    case opcode::loop_for_attached_parties: {
      const std::int32_t party = evaluate32(opener, 1, locals);
      if (!validate_party_id(party)) return false;
      return frame.value < host.campaign->attached_party_count(party);
    }
    default:
      return false;
  }
}

// The try_end step at statement i: pops a conditional block, or advances the
// innermost loop and goes back to its body while its condition holds.
[[gnu::always_inline]] inline void step_loop_at_try_end(const statement_block& block, std::int64_t* locals,
                                                       block_frames& frames, int& i) {
  ++i;
  if (frames.count == 0) return;  // a stray try_end does nothing
  block_frame& frame = frames.frames[frames.count - 1];
  const operation_view opener = block.view(frame.statement);
  const script_host& host = current_script_host();
  switch (opener.opcode_word) {
    case opcode::try_begin:
    case opcode::else_try:
      --frames.count;
      return;
    case opcode::loop_for_range:
    case opcode::loop_for_attached_parties:
      frame.value = wrap_add(frame.value, 1);
      break;
    case opcode::loop_for_range_down:
      frame.value = wrap_add(frame.value, -1);
      break;
    case opcode::loop_for_agents:
      frame.value = host.mission->next_live_agent(frame.value);
      break;
    case opcode::loop_for_parties:
      frame.value = host.campaign->next_active_party(frame.value);
      break;
    default:
      return;
  }
  if (test_loop_condition(block, locals, frames)) {
    std::int64_t variable = frame.value;
    if (opener.opcode_word == opcode::loop_for_attached_parties) {
      variable = host.campaign->attached_party(evaluate32(opener, 1, locals), frame.value);
    }
    store_lvalue(opener, locals, variable);
    i = frame.statement + 1;
  } else {
    --frames.count;
  }
}

// Runs statement i through the interpreter and adds "At %s." when it reported
// an error.
[[gnu::always_inline]] inline bool run_operation_and_report(const statement_block& block, std::int64_t* locals,
                                                           int i, std::int32_t& context) {
  std::int32_t error_flag = 0;
  const bool result = execute_operation(block.view(i), locals, context, error_flag);
  if (error_flag) report_block_context(block);
  return result;
}

// One run of a block: what its statements share.
struct run_state {
  // The frame array is left uninitialised: only the frames below the count are
  // ever read.
  run_state(statement_block& b, std::int32_t c, int d, std::int32_t& count, const std::int64_t* p, std::int32_t key,
            std::int64_t* l, bool error)
      : block(b), context(c), depth(d), param_count(count), params(p), break_key(key), locals(l), any_error(error) {}

  statement_block& block;
  std::int32_t context;
  int depth;
  std::int32_t& param_count;
  const std::int64_t* params;
  std::int32_t break_key;
  std::int64_t* locals;
  block_frames frames;
  bool branch = true;
  bool step_into = false;
  // Whether any statement of this run (or of a script it called) reported an
  // error: the caller's run then adds its own "At %s." line, so an error deep
  // in a call chain names every block on the way out.
  bool any_error = false;
};

enum class step_outcome { go_on, block_fails };

// Runs statement i of the block's operations as they stand, with the debugger
// stops, and moves i on. Every statement the compiled loop does not run itself
// comes here, and a run with the debugger installed runs every statement here.
step_outcome run_statement(run_state& r, int& i) {
  interpreter_state& g = g_interpreter;
  statement_block& block = r.block;
  const script_host& host = current_script_host();
  script_debug_hook* debugger = g_debug_hook;
  bool stepped = false;
  if (debugger && ((r.break_key & 0xFFFF) == i || debugger->stepping())) {
    debugger->stop(block, i, r.locals, r.break_key, r.step_into);
    stepped = true;
  }
  const operation& stored = block.operations[static_cast<std::size_t>(i)];
  const operation_view op = block.view(stored);
  const std::uint32_t word = op.opcode_word;
  const std::uint32_t number = word & opcode_bits_mask;
  g.current_statement = i;
  g.current_opcode_word = number;
  // Each statement answers for its own errors: one "At %s." line per block.
  g.error_flag = 0;
  bool result = true;
  bool decides = false;      // a statement whose result can fail the block
  bool annotated = false;    // its "At %s." line is already written

  if (number < opcode::first_operation) HM_COUNT_OPERATION_RUN(number);  // operations count as they dispatch
  if (number >= opcode::first_operation) {
    result = run_operation_and_report(block, r.locals, i, r.context);
    decides = true;
    annotated = true;
  } else if (number == opcode::run_script) {
    decides = true;
    const std::int64_t script = evaluate64(op, 0, r.locals);
    statement_block* callee = callable_script(script, r.depth);
    if (callee) {
      // Only the first callee_count parameters are ever read.
      std::int64_t callee_params[max_operation_params];
      std::int32_t callee_count = op.param_count > 0 ? op.param_count - 1 : 0;
      for (int p = 1; p < op.param_count; ++p) callee_params[p - 1] = evaluate64(op, p, r.locals);
      const bool parameter_error = g.error_flag != 0;
      std::int32_t callee_key = -1;
      if (debugger) {
        callee_key = r.step_into ? 0 : debugger->break_key_for_script(static_cast<int>(script));
        r.step_into = false;
      }
      result = execute_statement_block(*callee, r.context, r.depth + 1, callee_count, callee_params, callee_key);
      if (parameter_error) g.error_flag = 1;
      g.current_statement = i;
    } else {
      if (r.depth < max_script_call_depth) report_missing_script(block, script);
      result = false;
    }
  } else if (number >= opcode::fetch_script_param_0) {
    decides = true;
    if (number <= opcode::fetch_script_param) {
      const std::int64_t k = number == opcode::fetch_script_param_0   ? 0
                              : number == opcode::fetch_script_param_1 ? 1
                                                                       : evaluate64(op, 1, r.locals) - 1;
      if (validate_script_param_id(k, r.param_count)) {
        store_lvalue(op, r.locals, r.params[static_cast<std::uint32_t>(static_cast<std::int32_t>(k))]);
      }
    }
  } else {
    switch (word) {
      case opcode::try_end:
        r.branch = true;
        step_loop_at_try_end(block, r.locals, r.frames, i);
        break;
      case opcode::try_begin:
        r.branch = true;
        if (!push_block_frame(r.frames, i, 0)) {
          report_nesting_too_deep();
          report_block_context(block);
          r.any_error = true;
          return step_outcome::block_fails;
        }
        ++i;
        break;
      case opcode::else_try:
        if (r.branch) {
          i = stored.jump_index;  // the previous branch ran to its end
        } else {
          ++i;
          r.branch = true;
        }
        break;
      case opcode::loop_for_range:
      case opcode::loop_for_range_down:
      case opcode::loop_for_parties:
      case opcode::loop_for_agents:
      case opcode::loop_for_attached_parties: {
        r.branch = true;
        std::int32_t start = 0;
        if (word == opcode::loop_for_range) {
          start = evaluate32(op, 1, r.locals);
        } else if (word == opcode::loop_for_range_down) {
          start = wrap_add(evaluate32(op, 2, r.locals), -1);
        } else if (word == opcode::loop_for_agents) {
          start = host.mission->first_live_agent();
        } else if (word == opcode::loop_for_parties) {
          start = host.campaign->first_active_party();
        }
        if (!push_block_frame(r.frames, i, start)) {
          report_nesting_too_deep();
          report_block_context(block);
          r.any_error = true;
          return step_outcome::block_fails;
        }
        store_lvalue(op, r.locals, start);
        if (!test_loop_condition(block, r.locals, r.frames)) {
          // The loop ends before its body: close it here and go on after its
          // try_end, rather than letting the try_end step and test it again
          // (which would report a bad bound or party a second time).
          --r.frames.count;
          i = stored.jump_index + 1;
        } else {
          ++i;
          if (word == opcode::loop_for_attached_parties) {
            store_lvalue(op, r.locals, host.campaign->attached_party(evaluate32(op, 1, r.locals), 0));
          }
        }
        break;
      }
      default:
        report_invalid_word(word);
        report_block_context(block);
        r.any_error = true;
        return step_outcome::block_fails;
    }
  }

  if (decides) {
    if (result) {
      ++i;
    } else {
      r.branch = false;
      i = stored.jump_index;
    }
  }
  if (stepped && debugger) debugger->after_statement(block, g.current_statement, r.locals, result);
  if (g.error_flag) {
    r.any_error = true;
    if (!annotated) report_block_context(block);
  }
  // Only a failure outside every conditional block and loop fails the block.
  if (decides && !result && r.frames.count == 0) return step_outcome::block_fails;
  return step_outcome::go_on;
}

// Runs the rest of the block statement by statement from i.
bool run_statements(run_state& r, int i) {
  while (i < r.block.count()) {
    if (run_statement(r, i) == step_outcome::block_fails) return false;
  }
  return true;
}

enum class compiled_exit { finished, block_fails, hand_over };

// Clears the first n locals with plain stores. The compiler would make the
// obvious loop a call to memset, which for the handful of locals a script
// names costs more than the stores do; the empty statement in the loop keeps
// it a loop.
[[gnu::always_inline]] inline void clear_locals(std::int64_t* locals, int n) {
  for (int k = 0; k < n; ++k) {
    locals[k] = 0;
    asm("" : : "r"(locals) : );
  }
}

// The same two locals at a time, for a local area with room for one past the
// last (a call window's locals have a spare).
// The window's locals are only 8-byte aligned: the pair is copied in, which
// every compiler makes one unaligned 16-byte store, where a store through a
// vector type may be given an aligned instruction and fault.
[[gnu::always_inline]] inline void clear_locals_in_pairs(std::int64_t* locals, int n) {
  static constexpr std::int64_t zero_pair[2] = {0, 0};
  for (int k = 0; k < n; k += 2) {
    std::memcpy(locals + k, zero_pair, sizeof zero_pair);
    asm("" : : "r"(locals) : );
  }
}


// A direct call step at statement `at` the run loop does not run inside itself
// (below the run loop).
bool run_call_step(run_state& r, const compiled_block& program, const compiled_step& step, std::int32_t at,
                   statement_block& callee);

// A script call the run loop runs inside itself: the callee's run with its
// locals and parameters, and where the caller goes on. The windows form one
// stack made once, shared by every run in progress (a run started from inside
// an operation takes the windows above those of the run that started it), so
// a call allocates nothing, writes its parameters straight into the callee's
// window and clears only the locals the callee names.
struct call_window {
  alignas(run_state) unsigned char run_bytes[sizeof(run_state)];
  // One spare past the locals, so they can be cleared in pairs from any one.
  std::int64_t locals[script_local_count + 1];
  std::int64_t params[max_operation_params];
  std::int32_t param_count;
  std::int32_t call_at;
  std::uint32_t escapes_at_call;
  run_state* caller;
  call_window* caller_window;
  const compiled_block* caller_program;
};

// A call deeper than the script call depth fails anyway, so a loop never needs
// more windows than that; runs started from inside operations that find the
// stack taken make their calls the nested way.
// The stack lies in zeroed static storage: its pages cost nothing until a
// call first reaches them.
constexpr int call_window_count = max_script_call_depth;
call_window g_call_windows[call_window_count];
// The first free window; the end of the array when every window is taken.
call_window* g_call_window_top = g_call_windows;
constexpr call_window* g_call_windows_end = g_call_windows + call_window_count;

// Numbers the run loops: each gets its own, never used again.
std::uint64_t g_loop_serial = 0;

// Gives back the windows a run loop took when it leaves, also by an exception.
struct call_window_scope {
  call_window* base = g_call_window_top;
  ~call_window_scope() { g_call_window_top = base; }
};

// Whether the compiled loop must hand the run to run_statements: a debugger was
// installed, or the table or the block changed under the run.
bool must_hand_over(const run_state& r, const compiled_block& program) {
  return g_debug_hook != nullptr || program.generation != detail::g_handler_generation ||
         !compiled_from(program, r.block);
}

// The run loop over the compiled steps. The steps it runs itself behave as
// run_statement would for them, minus what cannot happen there: they report no
// errors and call nothing, so they leave the interpreter's statement, opcode
// and error flag alone. Everything else goes through run_statement.
//
// Each step ends with its own indirect jump to the next step's code (a table
// of label addresses), which the processor predicts far better than one shared
// switch. Jumps land at most one step past the end, where the end steps are.
//
// A script call whose callee's compiled form is ready runs in this same loop:
// the caller's state goes into the callee's call window and the loop goes on
// with the callee's steps; at the callee's end it comes back to the caller's
// call step. Every run of the loop's variables below is the innermost call's.
compiled_exit run_compiled(run_state& outer, const compiled_block& outer_program, int& i_inout) {
  run_state* r = &outer;
  const compiled_block* program = &outer_program;
  const compiled_step* steps = program->steps.data();
  std::int64_t* locals = r->locals;
  block_frames* frames = &r->frames;
  bool branch = r->branch;
  bool or_satisfied = g_interpreter.or_chain_satisfied;
  const compiled_step* s = steps + i_inout;
  bool result = true;
  // The innermost call's window; null while the outer run's own steps run.
  call_window* window = nullptr;
  const call_window_scope windows;
  // Where the innermost run stood when it left the loop.
  int exit_at = 0;
  // Counts the pieces of work the loop handed to code outside it: statements
  // run by the general statement code and calls made the nested way. Only
  // such code can install a debugger, replace a handler, change a block or
  // the host's scripts. call_escapes is the count when the innermost call
  // began: a call during which it stays put changed none of those.
  const std::uint64_t loop_serial = ++g_loop_serial;
  std::uint32_t escapes = 0;
  std::uint32_t call_escapes = 0;

#define HM_DIRECT_ENTRIES(name) &&on_##name, &&on_##name##_local, &&on_##name##_global,
  static const void* const dispatch[step_kind::count] = {
      &&on_try_begin,   &&on_try_end,     &&on_else_try,          &&on_loop_range, &&on_loop_range_local,
      &&on_call_script, &&on_fetch_param, &&on_fetch_param_fixed, &&on_general,    &&on_end,
      &&on_general,     HM_DIRECT_OPERATIONS(HM_DIRECT_ENTRIES)};
#undef HM_DIRECT_ENTRIES
  static_assert(step_kind::call_script == 5 && step_kind::fetch_param == 6 && step_kind::fetch_param_fixed == 7 &&
                step_kind::control == 8 && step_kind::end == 9 && step_kind::general == 10 &&
                step_kind::first_direct == 11 && step_kind::local_form == 1 && step_kind::global_form == 2);

  // The index of a step of the innermost run (a macro: the steps change with
  // the run, and a lambda holding them by reference reads them through memory).
#define HM_INDEX_OF(step) static_cast<std::int32_t>((step) - steps)
  auto publish = [&] {
    r->branch = branch;
    g_interpreter.or_chain_satisfied = or_satisfied;
    exit_at = HM_INDEX_OF(s);
  };

#define HM_NEXT() goto* dispatch[s->kind]
// A statement the loop runs itself, counted in a counting build.
#define HM_COUNTED() HM_COUNT_OPERATION_RUN(program->source[HM_INDEX_OF(s)].opcode_bits())
// An action: true unless negated; an OR member after it is decided here too.
#define HM_ACTION_DONE()     \
  do {                       \
    if (s->flags) {          \
      result = true;         \
      goto flagged;          \
    }                        \
    ++s;                     \
    HM_NEXT();               \
  } while (0)
#define HM_CONDITION(expression) \
  do {                           \
    result = (expression);       \
    if (s->flags) goto flagged;  \
    if (!result) goto failed;    \
    ++s;                         \
    HM_NEXT();                   \
  } while (0)
#define HM_AT_FIXED(ref) operand_at(ref)
#define HM_AT_LOCAL(ref) operand_at(ref, locals)
#define HM_LOOP_RANGE(AT)                                                   \
  {                                                                         \
    if (frames->count >= max_block_frames) goto on_general;                  \
    branch = true;                                                          \
    const auto start = static_cast<std::int32_t>(AT(s->ref[1]));            \
    frames->frames[frames->count++] = block_frame{HM_INDEX_OF(s), start};        \
    AT(s->ref[0]) = start;                                                  \
    if (start < static_cast<std::int32_t>(AT(s->ref[2]))) {                 \
      ++s;                                                                  \
    } else {                                                                \
      /* The loop ends before its body: go on after its try_end. */         \
      --frames->count;                                                       \
      s = s + s->jump + 1;                                                 \
    }                                                                       \
    HM_NEXT();                                                              \
  }
#define HM_LOOP_STEP(AT)                                                    \
  {                                                                         \
    frame.value = wrap_add(frame.value, 1);                                 \
    if (frame.value < static_cast<std::int32_t>(AT(opener.ref[2]))) {       \
      AT(opener.ref[0]) = frame.value;                                      \
      s = &opener + 1;                                                      \
    } else {                                                                \
      --frames->count;                                                       \
      ++s;                                                                  \
    }                                                                       \
    HM_NEXT();                                                              \
  }
#define HM_VALUE_ANY(ref) operand_value(ref, locals)
// The operations of one operand form: DST reads and writes the destination,
// SRC reads the other operands. Each reads all its values before it stores.
#define HM_IN_PLACE(DST, name, expression)                                     \
  on_##name : {                                                             \
    HM_COUNTED();                                                           \
    std::int64_t& target = DST(s->ref[0]);                                  \
    target = (expression);                                                  \
    HM_ACTION_DONE();                                                       \
  }
#define HM_OPERATIONS(SUFFIX, DST, SRC)                                     \
  on_assign##SUFFIX : {                                                     \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = SRC(s->ref[1]);                                        \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  HM_IN_PLACE(DST, val_add##SUFFIX, wrap_add64(target, SRC(s->ref[1])))          \
  HM_IN_PLACE(DST, val_sub##SUFFIX, wrap_sub64(target, SRC(s->ref[1])))          \
  HM_IN_PLACE(DST, val_mul##SUFFIX, wrap_mul64(target, SRC(s->ref[1])))          \
  HM_IN_PLACE(DST, val_div##SUFFIX, checked_div64(target, SRC(s->ref[1])))       \
  on_val_mod##SUFFIX : {                                                    \
    HM_COUNTED();                                                           \
    std::int64_t& target = DST(s->ref[0]);                                  \
    const std::int64_t divisor = SRC(s->ref[1]);                            \
    /* A zero divisor leaves the variable as it was. */                     \
    if (divisor != 0) target = safe_rem64(target, divisor);                 \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  HM_IN_PLACE(DST, val_min##SUFFIX, min32(target, SRC(s->ref[1])))               \
  HM_IN_PLACE(DST, val_max##SUFFIX, max32(target, SRC(s->ref[1])))               \
  HM_IN_PLACE(DST, val_clamp##SUFFIX, clamp32(target, SRC(s->ref[1]), SRC(s->ref[2]))) \
  HM_IN_PLACE(DST, val_abs##SUFFIX, abs64(target))                               \
  HM_IN_PLACE(DST, val_or##SUFFIX, target | SRC(s->ref[1]))                      \
  HM_IN_PLACE(DST, val_and##SUFFIX, target & SRC(s->ref[1]))                     \
  on_store_add##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = wrap_add64(SRC(s->ref[1]), SRC(s->ref[2]));            \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_sub##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = wrap_sub64(SRC(s->ref[1]), SRC(s->ref[2]));            \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_mul##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = wrap_mul64(SRC(s->ref[1]), SRC(s->ref[2]));            \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_div##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = checked_div64(SRC(s->ref[1]), SRC(s->ref[2]));         \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_mod##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    const std::int64_t dividend = SRC(s->ref[1]);                           \
    const std::int64_t divisor = SRC(s->ref[2]);                            \
    /* A divisor of zero or below leaves the destination as it was. */      \
    if (divisor > 0) DST(s->ref[0]) = dividend % divisor;                   \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_or##SUFFIX : {                                                   \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = SRC(s->ref[1]) | SRC(s->ref[2]);                       \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_store_and##SUFFIX : {                                                  \
    HM_COUNTED();                                                           \
    DST(s->ref[0]) = SRC(s->ref[1]) & SRC(s->ref[2]);                       \
    HM_ACTION_DONE();                                                       \
  }                                                                         \
  on_ge##SUFFIX : HM_COUNTED(); HM_CONDITION(SRC(s->ref[0]) >= SRC(s->ref[1]));           \
  on_eq##SUFFIX : HM_COUNTED(); HM_CONDITION(SRC(s->ref[0]) == SRC(s->ref[1]));           \
  on_gt##SUFFIX : HM_COUNTED(); HM_CONDITION(SRC(s->ref[0]) > SRC(s->ref[1]));            \
  on_is_between##SUFFIX : {                                                 \
    HM_COUNTED();                                                           \
    const std::int64_t value = SRC(s->ref[0]);                              \
    HM_CONDITION(SRC(s->ref[1]) <= value && value < SRC(s->ref[2]));        \
  }

  if (or_satisfied) goto or_skip;
  HM_NEXT();

on_try_begin:
  HM_COUNTED();
  if (frames->count >= max_block_frames) [[unlikely]]
    goto on_general;
  branch = true;
  frames->frames[frames->count++] = block_frame{HM_INDEX_OF(s), 0};
  ++s;
  HM_NEXT();

on_try_end: {
  HM_COUNTED();
  if (frames->count == 0) {  // a stray try_end does nothing
    branch = true;
    ++s;
    HM_NEXT();
  }
  block_frame& frame = frames->frames[frames->count - 1];
  const compiled_step& opener = steps[frame.statement];
  if (opener.kind == step_kind::try_begin) {
    branch = true;
    --frames->count;
    ++s;
    HM_NEXT();
  }
  if (opener.kind == step_kind::loop_range) {
    branch = true;
    HM_LOOP_STEP(HM_AT_FIXED)
  }
  if (opener.kind == step_kind::loop_range_local) {
    branch = true;
    HM_LOOP_STEP(HM_AT_LOCAL)
  }
  goto on_general;
}

on_else_try:
  HM_COUNTED();
  if (branch) {
    s = s + s->jump;  // the previous branch ran to its end
  } else {
    ++s;
    branch = true;
  }
  HM_NEXT();

on_loop_range:
  HM_COUNTED();
  HM_LOOP_RANGE(HM_AT_FIXED)
on_loop_range_local:
  HM_COUNTED();
  HM_LOOP_RANGE(HM_AT_LOCAL)

// A call as run_statement makes it, with parameters that read silently: the
// interpreter's statement, opcode word and error flag end as they would there.
on_call_script: {
  HM_COUNTED();
  interpreter_state& g = g_interpreter;
  // The loop keeps the OR state to itself: the interpreter's copy may be stale,
  // and a call that runs nothing must leave it as it stands.
  g.or_chain_satisfied = or_satisfied;
  const std::int32_t at = HM_INDEX_OF(s);
  g.error_flag = 0;
  g.current_statement = at;
  g.current_opcode_word = opcode::run_script;
  call_escapes = escapes;
  const std::int64_t script = operand_value(s->ref[0], locals);
  call_target& target = program->call_targets[static_cast<std::size_t>(s->call_target)];
  statement_block* callee = target.block;
  const compiled_block* ready = target.program;
  if (target.loop != loop_serial || target.escapes != escapes || target.script != script) [[unlikely]] {
    callee = callable_script(script, r->depth);
    if (!callee) {
      if (r->depth < max_script_call_depth) report_missing_script(r->block, script);
      result = false;
      goto call_returned;
    }
    // Ready to run, as a script called in a loop is from its second call
    // on: what execute_statement_block would do first changes nothing. The
    // outer run counts as active already, so forms the callee retires wait
    // for the outermost run to end without a count of their own. (A compiled
    // form is made for a block with operations only, and one made from the
    // block as it stands says the block has them.)
    if (!callee->jumps_resolved || !compiled_form_is_current(*callee)) {
      ++escapes;
      result = run_call_step(*r, *program, *s, at, *callee);
      goto call_returned;
    }
    ready = callee->compiled.get();
    target = call_target{script, callee, ready, loop_serial, escapes};
  } else if (r->depth >= max_script_call_depth) [[unlikely]] {
    result = false;  // as callable_script answers
    goto call_returned;
  }
  if (g_call_window_top == g_call_windows_end) [[unlikely]] {
    ++escapes;
    result = run_call_step(*r, *program, *s, at, *callee);
    goto call_returned;
  }
  call_window& w = *g_call_window_top++;
  const compiled_block& callee_program = *ready;
  // Only the first argument_count parameters are ever read.
  const operand_ref* const refs = program->argument_refs.data() + s->first_argument;
  const int argument_count = s->argument_count;
  if (s->flags & step_plain_arguments) {
    for (int p = 0; p < argument_count; ++p) w.params[p] = operand_at(refs[p], locals);
  } else {
    for (int p = 0; p < argument_count; ++p) w.params[p] = operand_value(refs[p], locals);
  }
  w.param_count = argument_count;
  // The script's opening fetches are done here when every one of them finds
  // its parameter, as their steps would do them; the locals they write need
  // no clearing first.
  const bool entered = argument_count >= callee_program.entry_params;
  const int cleared_from = entered ? callee_program.entry_locals : 0;
  // Cleared so that a local read before it is written reads 0, not what an
  // earlier call left; only the ones the callee names can be read.
  clear_locals_in_pairs(w.locals + cleared_from, callee_program.locals_used - cleared_from);
  r->branch = branch;
  w.caller = r;
  w.caller_program = program;
  w.caller_window = window;
  w.call_at = at;
  w.escapes_at_call = call_escapes;
  r = new (w.run_bytes) run_state(*callee, r->context, r->depth + 1, w.param_count, w.params, -1, w.locals, false);
  g.or_chain_satisfied = false;
  window = &w;
  program = &callee_program;
  steps = program->steps.data();
  locals = w.locals;
  frames = &r->frames;
  branch = true;
  or_satisfied = false;
  s = steps;
  if (entered) {
    for (const compiled_step* const opened = steps + callee_program.entry_fetches; s != opened; ++s) {
      HM_COUNTED();
      operand_at(s->ref[0], locals) = w.params[s->constant[2]];
    }
  }
  HM_NEXT();
}

// The call's outcome in result, the interpreter's statement back at the call.
call_returned:
  // A satisfied OR chain at the callee's end reaches into this block.
  or_satisfied = g_interpreter.or_chain_satisfied;
  if (result) {
    ++s;
  } else {
    branch = false;
    s = s + s->jump;
    if (frames->count == 0) goto frame_fails;
  }
  if (escapes != call_escapes && must_hand_over(*r, *program)) [[unlikely]]
    goto frame_hand_over;
  if (or_satisfied) goto or_skip;
  HM_NEXT();

// A parameter the run has: stored as run_statement stores it. Any other index
// goes the general way, which reports it.
on_fetch_param: {
  HM_COUNTED();
  const std::int32_t k = low32(wrap_add64(operand_value(s->ref[1], locals), s->constant[2]));
  if (k < 0 || k >= r->param_count) [[unlikely]]
    goto on_general;
  operand_at(s->ref[0], locals) = r->params[k];
  ++s;
  HM_NEXT();
}
on_fetch_param_fixed: {
  HM_COUNTED();
  const std::int64_t k = s->constant[2];
  if (k >= r->param_count) [[unlikely]]
    goto on_general;
  operand_at(s->ref[0], locals) = r->params[k];
  ++s;
  HM_NEXT();
}

  HM_OPERATIONS(, HM_AT_FIXED, HM_AT_FIXED)
  HM_OPERATIONS(_local, HM_AT_LOCAL, HM_AT_LOCAL)
  HM_OPERATIONS(_global, HM_AT_LOCAL, HM_VALUE_ANY)

// The outcome of an operation with its negate or OR bit.
flagged:
  result = result != ((s->flags & step_negate) != 0);
  if (s->flags & step_or_next) {
    // A false member does not fail the block; the next member decides.
    ++s;
    if (result) {
      or_satisfied = true;
      goto or_skip;
    }
    HM_NEXT();
  }
  if (result) {
    ++s;
    HM_NEXT();
  }
failed:
  branch = false;
  s = s + s->jump;
  // Only a failure outside every conditional block and loop fails the block.
  if (frames->count == 0) goto frame_fails;
  HM_NEXT();

// A satisfied OR chain: its members up to the one without the OR bit are
// skipped; a block-control statement among them still runs.
or_skip:
  while (s->kind >= step_kind::first_operation) {
    const bool last = (s->flags & step_or_next) == 0;
    ++s;
    if (last) {
      or_satisfied = false;
      HM_NEXT();
    }
  }
  if (s->kind == step_kind::end) goto on_end;
  goto on_general;

on_general: {
  publish();
  ++escapes;
  int i = exit_at;
  const step_outcome outcome = run_statement(*r, i);
  exit_at = i;
  if (outcome == step_outcome::block_fails) goto frame_failed;
  if (must_hand_over(*r, *program)) goto frame_handed_over;
  if (i < 0 || i >= program->count) goto frame_finished;
  s = steps + i;
  branch = r->branch;
  or_satisfied = g_interpreter.or_chain_satisfied;
  if (or_satisfied) goto or_skip;
  HM_NEXT();
}

// The ends of the innermost run: the outer run's leave the loop, a callee's
// go back to its caller's call step with the call's outcome.
on_end:
  publish();
frame_finished:
  if (!window) {
    i_inout = exit_at;
    return compiled_exit::finished;
  }
  result = true;
  goto callee_done;

frame_fails:
  publish();
frame_failed:
  if (!window) {
    i_inout = exit_at;
    return compiled_exit::block_fails;
  }
  result = false;
  goto callee_done;

frame_hand_over:
  publish();
frame_handed_over:
  if (!window) {
    i_inout = exit_at;
    return compiled_exit::hand_over;
  }
  // The callee goes on statement by statement, as an outer run would; its
  // caller then sees the change itself when the call returns.
  if (!compiled_from(*program, r->block)) {
    std::fill(locals + program->locals_used, locals + script_local_count, 0);
  }
  ++escapes;
  result = run_statements(*r, exit_at);
  goto callee_done;

// As the end of a nested run and of its call step: the callee's errors reach
// the caller's flag and add the caller's "At %s." line.
callee_done: {
  interpreter_state& g = g_interpreter;
  g.error_flag = r->any_error ? 1 : 0;
  call_window& w = *window;
  r = w.caller;
  program = w.caller_program;
  steps = program->steps.data();
  locals = r->locals;
  frames = &r->frames;
  branch = r->branch;
  s = steps + w.call_at;
  --g_call_window_top;
  window = w.caller_window;
  call_escapes = w.escapes_at_call;
  g.current_statement = w.call_at;
  if (g.error_flag) {
    r->any_error = true;
    report_block_context(r->block);
  }
  goto call_returned;
}

#undef HM_NEXT
#undef HM_COUNTED
#undef HM_INDEX_OF
#undef HM_ACTION_DONE
#undef HM_CONDITION
#undef HM_AT_FIXED
#undef HM_AT_LOCAL
#undef HM_VALUE_ANY
#undef HM_LOOP_RANGE
#undef HM_LOOP_STEP
#undef HM_OPERATIONS
#undef HM_IN_PLACE
}

bool has_unresolved_jump(const statement_block& block) {
  for (const operation& op : block.operations) {
    if (op.jump_index < 0) return true;
  }
  return false;
}

// Runs in progress, and compiled forms replaced while one was: an outer run of
// the same block may still be using them.
int g_active_runs = 0;
std::vector<std::shared_ptr<const compiled_block>> g_retired_forms;

struct active_run {
  active_run() { ++g_active_runs; }
  ~active_run() {
    if (--g_active_runs == 0 && !g_retired_forms.empty()) g_retired_forms.clear();
  }
  active_run(const active_run&) = delete;
  active_run& operator=(const active_run&) = delete;
};

// Runs a block whose compiled form is current: the part of every run after
// the jumps are resolved and the form is made.
[[gnu::always_inline]] inline bool run_compiled_block(statement_block& block, std::int32_t context, int depth,
                                                      std::int32_t& param_count, const std::int64_t* params,
                                                      std::int32_t break_key, bool any_error) {
  // Held for the run: a nested run may compile the block again.
  const compiled_block& program = *block.compiled;

  // Cleared so that a local read before it is written reads 0, not the stack's
  // leftovers; only the ones the block names can be read.
  std::int64_t locals[script_local_count];
  clear_locals(locals, program.locals_used);
  run_state r(block, context, depth, param_count, params, break_key, locals, any_error);

  bool result = true;
  int i = 0;
  compiled_exit exit = compiled_exit::hand_over;
  if (g_debug_hook == nullptr) exit = run_compiled(r, program, i);
  if (exit == compiled_exit::hand_over) {
    // Operations changed under the run may name any local.
    if (!compiled_from(program, block)) {
      std::fill(locals + program.locals_used, locals + script_local_count, 0);
    }
    result = run_statements(r, i);
  } else {
    result = exit == compiled_exit::finished;
  }
  g_interpreter.error_flag = r.any_error ? 1 : 0;
  return result;
}

// A call step the run loop does not run inside itself, as run_statement makes
// the call, with parameters that read silently. The interpreter's statement,
// opcode word and error flag are set as there before the callee is found.
// Kept out of the run loop so the loop's registers stay its own.
[[gnu::noinline]] bool run_call_step(run_state& r, const compiled_block& program, const compiled_step& step,
                                     std::int32_t at, statement_block& callee) {
  interpreter_state& g = g_interpreter;
  // Only the first argument_count parameters are ever read.
  std::int64_t arguments[max_operation_params];
  std::int32_t argument_count = step.argument_count;
  const operand_ref* const refs = program.argument_refs.data() + step.first_argument;
  for (int p = 0; p < argument_count; ++p) arguments[p] = operand_value(refs[p], r.locals);
  const bool result = execute_statement_block(callee, r.context, r.depth + 1, argument_count, arguments, -1);
  g.current_statement = at;
  if (g.error_flag) {
    r.any_error = true;
    report_block_context(r.block);
  }
  return result;
}

}  // namespace

bool execute_statement_block(statement_block& block, std::int32_t context, int depth, std::int32_t& param_count,
                             const std::int64_t* params, std::int32_t break_key) {
  install_script_operations();
  require_script_hosts();
  active_run guard;
  interpreter_state& g = g_interpreter;
  g.error_flag = 0;
  bool any_error = false;
  // Operations added to a block after its jumps were resolved have none yet:
  // resolve again, which fills in only those.
  const bool current = compiled_form_is_current(block);
  if (block.jumps_resolved && !current && has_unresolved_jump(block)) block.jumps_resolved = false;
  const bool resolving = !block.jumps_resolved;
  if (resolving && resolve_block_jumps(block)) {
    report_block_context(block);
    any_error = true;
  }
  g.error_flag = 0;
  g.or_chain_satisfied = false;
  if (block.operations.empty()) {
    g.error_flag = any_error ? 1 : 0;
    return true;
  }

  if (resolving || !current) {
    if (block.compiled && g_active_runs > 1) g_retired_forms.push_back(std::move(block.compiled));
    block.compiled = compile_block(block);
  }
  return run_compiled_block(block, context, depth, param_count, params, break_key, any_error);
}

bool run_statement_block(statement_block& block, std::int32_t context) {
  std::int32_t param_count = 0;
  return execute_statement_block(block, context, 0, param_count, nullptr, -1);
}

}  // namespace hm
