// Conversation exits (what the conversation window opens next, or the end of
// the game) and the queries that read troop, faction, party and conversation
// values into lvalues.
#include <cmath>
#include <cstdint>

#include "script/dialog/conversation.h"
#include "script/ops/end_game.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/host/party_flags.h"
#include "script/host/troop_flags.h"
#include "script/hooks/shared_routines.h"
#include "script/host/skill_ids.h"

namespace hm {
namespace {


// Every handler here reads through this accessor. The exits never open a window themselves: they
// only record a screen code and its target in the campaign's game words.
const script_host& host() { return current_script_host(); }
game_script_words& words() { return host().campaign->game_words(); }
// Keeps the low 32 bits of a 64-bit operand. For example, 0x100000005 becomes 5. Callers validate
// an id before narrowing it, so a valid id passes through unchanged.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
// Reads the hero bit of the troop's module flags with no range check of its own.
// player_party_wounded checks the troop index before calling it.
bool is_hero(int troop) { return (host().module->troop_flags(troop) & troop_flag::hero) != 0; }

// --- exits ---

template <int code>
void exit_with(operation_call&) {
  // The code is fixed when the handler is registered. For example, exit_with<1> serves
  // exit_to_map. Only screen_change_code is written.
  words().screen_change_code = code;
}

// An invalid troop in value[0] returns before either word is written, so the exit already recorded
// stays as it was.
template <int code>
void exit_with_troop(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  words().exit_troop = low32(c.value[0]);
  words().screen_change_code = code;
}

void exit_to_encounter(operation_call& c) {
  words().exit_party = words().encountered_party;
  // A non-zero value[0] chooses code 6, and zero chooses 5. Either way the target party is copied
  // from encountered_party rather than taken from an operand.
  words().screen_change_code = c.value[0] != 0 ? 6 : 5;
}

void exit_to_party(operation_call& c) {
  // An invalid party leaves exit_party and the screen code untouched.
  if (!validate_party_id(c.value[0])) return;
  words().exit_party = low32(c.value[0]);
  words().screen_change_code = 8;
}

// The factions' report and a party's name box, which no other exit opens.
void exit_to_factions(operation_call&) { words().screen_change_code = 20; }

void exit_to_party_name(operation_call& c) {
  // Works like exit_to_party, but records code 21.
  if (!validate_party_id(c.value[0])) return;
  words().exit_party = low32(c.value[0]);
  words().screen_change_code = 21;
}

void exit_to_notes(operation_call& c) {
  // value[0] picks which validator checks value[1]: 1 for a troop, 2 for a faction, 3 for a party,
  // 4 for a quest. For example, kind 2 with id 3 checks faction 3, then records code 16,
  // notes_kind 2 and notes_id 3.
  const std::int64_t kind = c.value[0];
  bool valid = false;
  switch (kind) {
    case 1:
      valid = validate_troop_id(c.value[1]);
      break;
    case 2:
      valid = validate_faction_id(c.value[1]);
      break;
    case 3:
      valid = validate_party_id(c.value[1]);
      break;
    case 4:
      valid = validate_quest_id(c.value[1]);
      break;
    default:
      // A kind outside 1..4 returns at once, and nothing is written.
      return;
  }
  if (!valid) return;
  words().screen_change_code = 16;
  words().notes_kind = low32(kind);
  words().notes_id = low32(c.value[1]);
}

// Sets no screen code; the end of the game goes through request_end_game instead.
void end_game(operation_call&) { request_end_game(); }

void exit_to_encounter_party(operation_call&) {
  // Takes no operand: it always records code 7 with the encountered party, where exit_to_encounter
  // chooses between 5 and 6.
  words().exit_party = words().encountered_party;
  words().screen_change_code = 7;
}

void exit_to_menu(operation_call& c) {
  if (!validate_menu_id(c.value[0])) return;
  // The menu id goes into current_menu, not exit_party, and is recorded alongside code 18.
  words().current_menu = low32(c.value[0]);
  words().screen_change_code = 18;
}

// 2061 sets a flag of the game nothing in the game reads: taken, with no
// effect (docs/module_files/scripts.md).
void stay_flag(operation_call&) {}

// --- queries ---

void troop_gold(operation_call& c) {
  // Operands are value[0] as the lvalue and value[1] as the troop. An invalid troop stores
  // nothing, so the lvalue keeps its old value.
  if (validate_troop_id(c.value[1])) c.store(host().module->troop_gold(low32(c.value[1])));
}

// Stores 10 whatever the operands are; store_ten and store_ten_2 both map here.
void store_ten(operation_call& c) { c.store(10); }

// Sums the counts of a party's stacks, in order, while keep(stack) says so;
// stops at the first stack for which go_on(stack) is false.
template <class Keep, class GoOn>
std::int64_t sum_stacks(int party, Keep keep, GoOn go_on) {
  // go_on is tested before keep, so the stack that stops the scan is not counted. For example,
  // with stacks of 5, 3 (prisoners) and 2, party_size gives 10 and party_leading_members gives 5.
  const script_campaign_host& campaign = *host().campaign;
  std::int64_t total = 0;
  const int count = campaign.party_stack_count(party);
  for (int i = 0; i < count; ++i) {
    const script_troop_stack stack = campaign.party_stack(party, i);
    if (!go_on(stack)) break;
    if (keep(stack)) total += stack.count;
  }
  return total;
}

// A stack counts as prisoners when stack_flag_prisoners is set in its flags.
bool is_prisoner_stack(const script_troop_stack& s) { return (s.flags & stack_flag_prisoners) != 0; }

void party_size(operation_call& c) {
  if (!validate_party_id(c.value[1])) return;
  // Both predicates accept every stack, so this is the sum of all counts, prisoners included.
  c.store(sum_stacks(low32(c.value[1]), [](const script_troop_stack&) { return true; },
                     [](const script_troop_stack&) { return true; }));
}

void party_leading_members(operation_call& c) {
  if (!validate_party_id(c.value[1])) return;
  // Stops at the first prisoner stack; stacks after it are left out even if they are not
  // prisoners.
  c.store(sum_stacks(low32(c.value[1]), [](const script_troop_stack&) { return true; },
                     [](const script_troop_stack& s) { return !is_prisoner_stack(s); }));
}

// Their meaning is unclear (they read stacks of one party by the positions of
// another's); they answer 0 and read nothing.
void answer_zero(operation_call& c) { c.store(0); }

// The template parameter chooses whether prisoner or non-prisoner stacks of the troop are summed.
// The scan never stops early, so a troop split over stacks of 4 and 6 in the same role gives 10.
template <bool prisoners>
void troops_in_party(operation_call& c) {
  if (!validate_party_id(c.value[1]) || !validate_troop_id(c.value[2])) return;
  const std::int32_t troop = low32(c.value[2]);
  c.store(sum_stacks(low32(c.value[1]),
                     [troop](const script_troop_stack& s) { return s.troop == troop && is_prisoner_stack(s) == prisoners; },
                     [](const script_troop_stack&) { return true; }));
}

void troop_item_count(operation_call& c) {
  if (!validate_troop_id(c.value[1]) || !validate_item_kind_id(c.value[2])) return;
  c.store(host().module->count_troop_items(low32(c.value[1]), low32(c.value[2]), 1));
}

void player_item_count(operation_call& c) {
  if (!validate_item_kind_id(c.value[1])) return;
  c.store(host().module->count_troop_items(-1, low32(c.value[1]), 0));
}

// The operand order differs from the other troop queries: the skill index is in value[1] and the
// troop in value[2]. The index must lie in [0, skill_count).
void troop_skill_level(operation_call& c) {
  if (!validate_troop_id(c.value[2])) return;
  if (c.value[1] < 0 || c.value[1] >= skill_count) return;
  c.store(host().module->troop_effective_skill_level(low32(c.value[2]), low32(c.value[1])));
}

void troop_level(operation_call& c) {
  if (validate_troop_id(c.value[1])) c.store(host().module->troop_level(low32(c.value[1])));
}

void troop_attribute(operation_call& c) {
  // The attribute index must be 0 to 3; anything else stores nothing.
  if (!validate_troop_id(c.value[1]) || c.value[2] < 0 || c.value[2] > 3) return;
  c.store(host().module->troop_attribute(low32(c.value[1]), low32(c.value[2])));
}

void troop_faction(operation_call& c) {
  if (validate_troop_id(c.value[1])) c.store(host().module->troop_faction(low32(c.value[1])));
}

void troop_health(operation_call& c) {
  if (!validate_troop_id(c.value[1])) return;
  const int troop = low32(c.value[1]);
  const float hp = host().module->troop_hit_points(troop);
  // A non-zero value[2] asks for raw hit points, truncated. Zero asks for a percentage of the
  // maximum: 37.5 of 50 gives 75.
  if (c.value[2] != 0) {
    c.store(truncate_to_int64(hp));
    return;
  }
  const std::int64_t max = host().module->troop_max_hit_points(troop);
  // A maximum of 0 or less stores 0 instead of dividing.
  c.store(max > 0 ? truncate_to_int64(static_cast<double>(hp * 100.0f / static_cast<float>(max))) : 0);
}

void troop_proficiency(operation_call& c) {
  // The proficiency index must be 0 to 6.
  if (!validate_troop_id(c.value[1]) || c.value[2] < 0 || c.value[2] > 6) return;
  c.store(host().module->troop_proficiency(low32(c.value[1]), low32(c.value[2])));
}

void player_party_wounded(operation_call& c) {
  const script_module_host& module = *host().module;
  const int party = host().campaign->player_party();
  std::int64_t total = 0;
  // An inactive player party leaves total at 0, and 0 is stored.
  if (is_party_active(party)) {
    const int count = host().campaign->party_stack_count(party);
    for (int i = 0; i < count; ++i) {
      const script_troop_stack s = host().campaign->party_stack(party, i);
      if (is_prisoner_stack(s)) continue;
      // A hero stack counts 15% of the hero's missing hit points, rounded up: a maximum of 40 at
      // 30 gives 10 × 0.15 = 1.5, so 2. Other stacks add their wounded count, and prisoner stacks
      // add nothing.
      if (s.troop >= 0 && s.troop < module.troop_count() && is_hero(s.troop)) {
        const float missing = static_cast<float>(module.troop_max_hit_points(s.troop)) - module.troop_hit_points(s.troop);
        total += truncate_to_int64(std::ceil(missing * 0.15f));
      } else {
        total += s.wounded;
      }
    }
  }
  c.store(total);
}

void faction_relation(operation_call& c) {
  if (!validate_faction_id(c.value[1]) || !validate_faction_id(c.value[2])) return;
  const float relation = host().module->faction_relation(low32(c.value[1]), low32(c.value[2]));
  // The stored relation is scaled by 100, so 0.25 is stored as 25.
  c.store(round_half_down(relation * 100.0f));
}

void partner_agent(operation_call& c) {
  const conversation& talk = g_conversation;
  // The agent recorded by the conversation is used directly only when the partner troop is not a
  // hero.
  if (talk.partner_agent >= 0 && !is_hero(talk.partner_troop)) {
    c.store(talk.partner_agent);
    return;
  }
  const script_mission_host& mission = *host().mission;
  std::int64_t found = -1;
  const int end = mission.agent_slot_count();
  // Otherwise every live agent is scanned, and the last one whose troop matches wins. If none
  // matches, -1 is stored. The walk stops once next_live_agent leaves [0, agent_slot_count).
  for (int a = mission.first_live_agent(); a >= 0 && a < end; a = mission.next_live_agent(a)) {
    if (mission.agent_troop(a) == talk.partner_troop) found = a;
  }
  c.store(found);
}

void partner_troop(operation_call& c) { c.store(g_conversation.partner_troop); }
// The partner troop goes to troop_faction without validation.
void partner_faction(operation_call& c) { c.store(host().module->troop_faction(g_conversation.partner_troop)); }
void encountered_party(operation_call& c) { c.store(words().encountered_party); }
void second_encounter_party(operation_call& c) { c.store(words().second_encounter_party); }

void party_faction(operation_call& c) {
  // An invalid party in value[1] stores nothing.
  if (validate_party_id(c.value[1])) c.store(host().campaign->party_faction(low32(c.value[1])));
}

void mission_value(operation_call& c) { c.store(host().mission->mission_value()); }

}  // namespace

// Binds each opcode to its handler. Several opcodes share one handler or one template instance,
// such as store_ten, answer_zero and the exit_with codes.
void register_conversation_operations() {
  register_operation(opcode::exit_to_map, exit_with<1>);
  register_operation(opcode::exit_to_inventory, exit_with_troop<2>);
  register_operation(opcode::exit_to_trade, exit_with_troop<4>);
  register_operation(opcode::exit_to_encounter, exit_to_encounter);
  register_operation(opcode::exit_to_sell_prisoners, exit_with<9>);
  register_operation(opcode::exit_to_hire, exit_with<10>);
  register_operation(opcode::exit_to_character, exit_with<11>);
  register_operation(opcode::exit_to_character_2, exit_with<12>);
  register_operation(opcode::exit_to_mission, exit_with<13>);
  register_operation(opcode::exit_to_conversation, exit_with_troop<14>);
  register_operation(opcode::exit_to_party, exit_to_party);
  register_operation(opcode::exit_with_troop_code_3, exit_with_troop<3>);
  register_operation(opcode::exit_to_world_map, exit_with<17>);
  register_operation(opcode::exit_to_notes, exit_to_notes);
  register_operation(opcode::end_game, end_game);
  register_operation(opcode::exit_to_encounter_party, exit_to_encounter_party);
  register_operation(opcode::exit_to_factions, exit_to_factions);
  register_operation(opcode::exit_to_party_name, exit_to_party_name);
  register_operation(opcode::jump_to_menu, exit_to_menu);
  register_operation(opcode::set_stay_flag, stay_flag);

  register_operation(opcode::troop_gold, troop_gold);
  register_operation(opcode::store_ten, store_ten);
  register_operation(opcode::store_ten_2, store_ten);
  register_operation(opcode::party_size, party_size);
  register_operation(opcode::party_leading_members, party_leading_members);
  register_operation(opcode::answer_zero, answer_zero);
  register_operation(opcode::answer_zero_2, answer_zero);
  register_operation(opcode::troop_members_in_party, troops_in_party<false>);
  register_operation(opcode::troop_prisoners_in_party, troops_in_party<true>);
  register_operation(opcode::troop_item_count, troop_item_count);
  register_operation(opcode::player_item_count, player_item_count);
  register_operation(opcode::troop_skill_level, troop_skill_level);
  register_operation(opcode::troop_level, troop_level);
  register_operation(opcode::troop_attribute, troop_attribute);
  register_operation(opcode::troop_faction, troop_faction);
  register_operation(opcode::troop_health, troop_health);
  register_operation(opcode::troop_proficiency, troop_proficiency);
  register_operation(opcode::player_party_wounded, player_party_wounded);
  register_operation(opcode::faction_relation, faction_relation);
  register_operation(opcode::partner_agent, partner_agent);
  register_operation(opcode::partner_troop, partner_troop);
  register_operation(opcode::partner_faction, partner_faction);
  register_operation(opcode::encountered_party, encountered_party);
  register_operation(opcode::second_encounter_party, second_encounter_party);
  register_operation(opcode::party_faction, party_faction);
  register_operation(opcode::store_mission_value, mission_value);
}

}  // namespace hm
