/*
 * Runs an AI agent's three timed passes (target choice, movement, combat) each frame and turns
 * their results into the agent's input. Each pass runs once its own timer passes its period; the
 * timer is then reset and a new random period drawn. ai_passes only forwards to the free
 * functions, so a caller can pass another set. Combat presses wait in a queue until their due
 * tick, and agent_get_ai_input merges the current input, the due queue entries and the last
 * delivered presses.
 */
#include "mission/ai/ai_think.h"

#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/ai/ai_movement.h"
#include "mission/ai/ai_steering.h"
#include "mission/control/weapon_choice.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"

namespace hm {

namespace {

// Indices into agent_ai::timers; each pass reads and resets only its own timer.
enum ai_timer_index : int { retarget_timer = 0, movement_timer = 1, combat_timer = 2 };

// Scales every movement period; a tuning knob kept at 1.
constexpr float movement_period_factor = 1.0f;

// The agent's troop level, or -1 without a troop record.
int troop_level(const agent& a) {
  // A level of -1 makes ai_reaction_delay skip the level scaling and ai_combat_period count the
  // level as 0.
  if (a.troop < 0 || g_game == nullptr) return -1;
  const troop* t = g_game->find_troop(a.troop);
  return t != nullptr ? t->level : -1;
}

}  // namespace

ai_passes::~ai_passes() = default;
// The int argument is ignored.
void ai_passes::select_target(mission& m, agent& a, int) { agent_ai_select_target(m, a, *this); }
void ai_passes::set_weapon_mode(mission& m, agent& a, int mode) { set_ai_weapon_mode(m, a, mode); }
void ai_passes::decide_movement(mission& m, agent& a) { agent_ai_decide_movement(m, a); }
void ai_passes::decide_combat(mission& m, agent& a, ai_combat_words& words) { agent_ai_decide_combat(m, a, words); }
void ai_passes::check_alarm(mission& m, agent& a) { hm::check_alarm(m, a); }

// A function-local static: one shared instance, built on first call, which agent_ai_think takes by
// default.
ai_passes& default_ai_passes() {
  static ai_passes passes;
  return passes;
}

// Example: combat_ai 0, level 10, u 0.5 gives 0.05 + 0.01 + 0 + 0.015 = 0.075 s; a negative level
// counts as 0.
float ai_combat_period(int combat_ai, int level, float u) {
  const float l = static_cast<float>(level < 0 ? 0 : level);
  return 0.05f + 0.2f / (l + 10.0f) + static_cast<float>(combat_ai) * 0.02f + 0.03f * u;
}

// Example: combat_ai 1, u 0.5 gives 0.25; at level 10 that is scaled by 40/40 and stays 0.25, at
// level 50 by 40/80 to 0.125.
float ai_reaction_delay(int combat_ai, int level, float u) {
  float d = static_cast<float>(combat_ai) * 0.1f + (1.0f + u) * 0.1f;
  if (level >= 0) d = d / (static_cast<float>(level) + 30.0f) * 40.0f;
  return d;
}

void agent_ai_think(mission& m, agent& a, float, ai_passes& passes) {
  agent_ai& ai = a.ai;
  ai_combat_words words;
  // A non-living agent gets its held flags cleared so nothing stays pressed; its queue is left
  // untouched.
  if (a.state != agent_state_alive) {
    ai.current_input.action_flags = 0;
    return;
  }
  timer& retarget = ai.timers[retarget_timer];
  if (retarget.elapsed() > ai.retarget_period) {
    retarget.reset();
    ai.retarget_period = 5.0f + 2.0f * mission_random_unit(m);
    passes.select_target(m, a, 0);
  }
  timer& movement = ai.timers[movement_timer];
  if (movement.elapsed() > ai.movement_period) {
    // The seed is drawn before decide_movement so the pass can use it.
    ai.movement_seed = m.services().random_next();
    passes.decide_movement(m, a);
    words.extra_flags |= ai.extra_flags;
    ai.extra_flags = 0;
    movement.reset();
    ai.movement_period = (0.5f + mission_random_unit(m)) * movement_period_factor;
  }
  timer& combat = ai.timers[combat_timer];
  if (combat.elapsed() >= ai.combat_period) {
    passes.check_alarm(m, a);
    // Saved before the clear so decide_combat can see what it pressed last time.
    words.previous_action_flags = ai.action_flags;
    ai.current_input.action_flags = 0;
    ai.action_flags = 0;
    passes.decide_combat(m, a, words);
    combat.reset();
    const int combat_ai = g_game_options.combat_ai;
    const int level = troop_level(a);
    ai.combat_period = ai_combat_period(combat_ai, level, mission_random_unit(m));
    const float delay = ai_reaction_delay(combat_ai, level, mission_random_unit(m));
    // Extra flags go straight into the current input; decide_combat's action flags go through the
    // delay queue instead.
    ai.current_input.action_flags |= words.extra_flags;
    ai_delayed_input entry;
    entry.input.action_flags = ai.action_flags;
    // Due tick is now plus delay × 100000 ticks, computed in double.
    entry.due_tick = static_cast<std::int64_t>(static_cast<double>(clock_ticks(clock_mission)) +
                                               static_cast<double>(delay * 100000.0f));
    ai.delayed_inputs.push_back(entry);
  }
}

void agent_get_ai_input(agent& a, agent_input& block) {
  agent_ai& ai = a.ai;
  // Kept before `block` is overwritten so the attack press can be found by edge.
  const std::uint32_t previous = block.action_flags;
  block = ai.current_input;
  const std::int64_t now = clock_ticks(clock_mission);
  // Each entry due strictly before now is popped in queue order, its flags ORed in, and the block
  // so far saved as remembered_input.
  while (ai.delayed_inputs.first_due_tick() < now) {
    block.action_flags |= ai.delayed_inputs.front().input.action_flags;
    ai.remembered_input = block;
    ai.delayed_inputs.pop_front();
  }
  // Remembered presses are added even on frames with nothing due, so they last until the next
  // delivery replaces them.
  block.action_flags |= ai.remembered_input.action_flags;
  if ((previous & input_bit::attack_held) == 0 && (block.action_flags & input_bit::attack_held) != 0) {
    block.action_flags |= input_bit::attack_pressed;
  }
}

}  // namespace hm
