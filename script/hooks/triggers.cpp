#include "script/hooks/triggers.h"

#include <cmath>

#include "engine/core/random.h"
#include "script/interpreter/executor.h"
#include "script/host/script_host.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// The screen-change code on which a run of simple triggers for a positive odd
// event stops.
constexpr int stop_simple_triggers_code = 18;

std::int64_t truncate_ticks(float ticks) {
  if (!(std::fabs(ticks) < 9.0e18f)) return 0;
  return static_cast<std::int64_t>(ticks);
}

// The trigger counts as fired, its re-arm wait started, before its
// consequences run: a consequence that raises an event (an agent spawned
// raises the template's spawn event) checks the same list again, and a
// trigger still waiting out its delay would run its consequences once more
// from inside them, without end. The clock does not move during a block, so
// the re-arm wait starts at the same tick either way.
void fire(trigger& t, std::int32_t event_code) {
  t.rearm_timer.reset();
  t.state = trigger_rearming;
  run_statement_block(t.consequences, event_code);
}

}  // namespace

std::int32_t trigger_event_code(float interval) {
  const std::int64_t code = round_half_down(interval);
  if (code < INT32_MIN) return INT32_MIN;
  if (code > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(code);
}

void check_trigger(trigger& t, std::int32_t event_code) {
  if (t.state == trigger_rearming) {
    if (t.rearm_timer.elapsed() < t.rearm_interval) return;
    t.state = trigger_idle;
    t.check_timer.reset();
  }
  if (t.state == trigger_idle) {
    if (t.is_event_trigger()) {
      if (trigger_event_code(t.check_interval) == event_code && run_statement_block(t.conditions, event_code)) {
        fire(t, event_code);
      }
      return;
    }
    if (event_code < 0) return;
    if (t.check_timer.elapsed() < t.check_interval) return;
    t.check_timer.reset();
    if (!run_statement_block(t.conditions, event_code)) return;
    t.delay_timer.reset();
    t.state = trigger_delaying;
  }
  if (t.state == trigger_delaying) {
    if (t.delay_timer.elapsed() < t.delay_interval) return;
    fire(t, event_code);
  }
}

void check_triggers(trigger_list& list, std::int32_t event_code) {
  // By index: a block may not add or remove triggers, but the count is read
  // afresh in case the list is rebuilt under it.
  for (int i = 0; i < list.count(); ++i) check_trigger(list.triggers[static_cast<std::size_t>(i)], event_code);
}

void randomise_trigger_phases(trigger_list& list) {
  for (trigger& t : list.triggers) {
    const int r = random_next() % 15817;
    const float ticks = static_cast<float>(r) * t.check_interval * 0.00006322312f * 100000.0f;
    t.check_timer.start_ticks = clock_ticks(t.check_timer.clock_id) - truncate_ticks(ticks);
  }
}

void check_simple_trigger(simple_trigger& t, std::int32_t event_code) {
  if (t.is_event_trigger()) {
    if (trigger_event_code(t.interval) == event_code) {
      std::int32_t param_count = 0;
      execute_statement_block(t.block, event_code, 0, param_count, nullptr, -1);
    }
    return;
  }
  if (event_code < 0 || t.run_timer.elapsed() < t.interval) return;
  t.run_timer.reset();
  run_statement_block(t.block, event_code);
}

void run_simple_triggers(simple_trigger_list& list, std::int32_t event_code) {
  const bool stoppable = event_code > 0 && (event_code & 1) != 0;
  for (int i = 0; i < list.count(); ++i) {
    check_simple_trigger(list.triggers[static_cast<std::size_t>(i)], event_code);
    // Only the campaign's own events stop: the others run without one.
    if (stoppable && current_script_host().campaign->game_words().screen_change_code == stop_simple_triggers_code)
      return;
  }
}

}  // namespace hm
