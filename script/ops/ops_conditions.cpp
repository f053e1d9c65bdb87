// Game-state tests and small setters: the player's party and troop, the
// conversation, keys and controls, the campaign rates, party limits and
// joining, party AI modes, troop items and flags, and quest status bits.
// A test that "starts false" stays false when its ids fail their checks; any
// other operation whose check fails counts as true.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "script/dialog/conversation.h"
#include "script/interpreter/interpreter.h"
#include "script/state/script_errors.h"
#include "script/host/equipment_slots.h"
#include "script/host/party_flags.h"
#include "script/host/script_host.h"
#include "script/host/troop_flags.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Party AI modes and window ids the tests compare with.
constexpr int ai_mode_travelling_to_party = 4;
// party_engaging and party_engaging_target compare a party's AI mode with ai_mode_engaging;
// conversation_window is compared with the UI's top window.
constexpr int ai_mode_engaging = 8;
constexpr int conversation_window = 16;
// Exclusive upper bounds of the key codes and control indexes that the input tests accept.
constexpr int key_code_count = 256;
constexpr int control_count = 37;

// Narrows a 64-bit operand to the 32-bit id the host calls take; some tests still compare a stored
// id with the full operand.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
const script_host& host() { return current_script_host(); }
int player_party() { return host().campaign->player_party(); }

// True only when the player's party is active, is travelling toward the given party, and lies
// within 2.3 of its own map radii of it in x and y; height is ignored. Example: with radius 1, a
// gap of 2 in x gives true and a gap of 2.4 gives false.
void player_party_near_target(operation_call& c) {
  c.result = false;
  const script_campaign_host& campaign = *host().campaign;
  const int party = player_party();
  if (!is_party_active(party)) return;
  if (campaign.party_ai_mode(party) != ai_mode_travelling_to_party) return;
  // The target is compared with the full operand before the narrowed id is checked for activity,
  // so an operand that matches only after truncation gives false.
  if (campaign.party_ai_target(party) != c.value[0] || !is_party_active(low32(c.value[0]))) return;
  const vec3 a = campaign.party_map_position(party);
  const vec3 b = campaign.party_map_position(low32(c.value[0]));
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  c.result = std::sqrt(dx * dx + dy * dy) <= 2.3f * campaign.party_map_radius(party);
}

// True when context bit 0 is set and neither bit of 0x30000 is; a context of 0x10001 gives false.
void context_flag_test(operation_call& c) { c.result = (c.context & 1) != 0 && (c.context & 0x30000) == 0; }
void player_in_encounter(operation_call& c) { c.result = host().campaign->player_encounter_flag() != 0; }
void conversation_window_on_top(operation_call& c) { c.result = host().ui->top_window() == conversation_window; }
void conversation_on_map(operation_call& c) { c.result = g_conversation.on_map; }

// An invalid troop id leaves the player's troop unchanged.
void set_player_troop(operation_call& c) {
  if (validate_troop_id(c.value[0])) host().campaign->set_player_troop(low32(c.value[0]));
}
// The repeat value of the dialog line being tested or last taken: which of a
// repeated line's options the player chose.
void store_last_dialog_option(operation_call& c) { c.store(host().campaign->game_words().repeat_object); }

// Looks the string up by value and tag, formats it, and keeps it as the result string; an invalid
// id keeps the old result string.
void set_result_string(operation_call& c) {
  if (!validate_string_id(c.value[0], c.tag[0])) return;
  g_script_state.result_string = format_text(get_string_by_reference(c.value[0], c.tag[0]));
}

// Keys and controls out of range do no test and count as true.
void key_down(operation_call& c) {
  if (c.value[0] >= 0 && c.value[0] < key_code_count) c.result = host().engine->is_key_down(low32(c.value[0]));
}
void key_clicked(operation_call& c) {
  if (c.value[0] >= 0 && c.value[0] < key_code_count) c.result = host().engine->is_key_clicked(low32(c.value[0]));
}
// Each control has up to two keys (which 0 and 1), and a negative key means none is bound. The
// test is true when any bound key is down, or clicked in the clicked form; a control with no bound
// key gives false.
template <bool clicked>
void control_test(operation_call& c) {
  if (c.value[0] < 0 || c.value[0] >= control_count) return;
  const script_engine_host& engine = *host().engine;
  bool any = false;
  for (int which = 0; which < 2; ++which) {
    const int key = engine.control_key(low32(c.value[0]), which);
    if (key < 0) continue;
    any = any || (clicked ? engine.is_key_clicked(key) : engine.is_key_down(key));
  }
  c.result = any;
}

// Only the register's origin is written, with the mouse's x and y and z set to 0; an invalid
// register id writes nothing.
void store_mouse_position(operation_call& c) {
  if (!validate_register_id(c.value[0])) return;
  const vec3 mouse = host().ui->mouse_position();
  g_script_state.position_registers[static_cast<std::size_t>(c.value[0])].origin = vec3(mouse.x, mouse.y, 0.0f);
}

// The rate is stored as a whole percent: 0.375 stores 37 because the cast truncates. Values beyond
// plus or minus 1e9 are clamped, and NaN or infinity stores 0.
template <int which>
void store_campaign_rate(operation_call& c) {
  const float percent = host().campaign->campaign_rate(which) * 100.0f;
  c.store(std::isfinite(percent) ? static_cast<std::int64_t>(std::fmax(std::fmin(percent, 1e9f), -1e9f)) : 0);
}
// The percent is clamped to 0..100 before scaling, so 150 sets 1.0 and -5 sets 0.
template <int which>
void set_campaign_rate(operation_call& c) {
  const std::int64_t percent = c.value[0] < 0 ? 0 : c.value[0] > 100 ? 100 : c.value[0];
  host().campaign->set_campaign_rate(which, static_cast<float>(percent) * 0.01f);
}

// The test runs only for operand 0 and always looks at the player's party; any other id leaves the
// result as the caller set it. The comparison is strict: a limit of 10 with 10 members gives
// false.
template <bool prisoners>
void player_party_below_limit(operation_call& c) {
  if (!validate_party_id(c.value[0]) || c.value[0] != 0) return;
  const script_campaign_host& campaign = *host().campaign;
  const int party = player_party();
  c.result = prisoners ? campaign.party_prisoner_limit(party) > campaign.party_prisoner_count(party)
                       : campaign.party_companion_limit(party) > campaign.party_member_count(party);
}

// False when there is no conversation partner (partner_party negative); otherwise can_party_join
// decides whether the partner may join the player's party.
template <bool prisoners>
void partner_can_join(operation_call& c) {
  const int partner = g_conversation.partner_party;
  c.result = partner >= 0 && can_party_join(partner, player_party(), prisoners);
}

// Asks whether the given number more would fit; a number of 0 or less leaves the result as set.
// Example: with a limit of 20 and 17 members, 3 gives true and 4 gives false.
template <bool prisoners>
void player_party_has_room(operation_call& c) {
  if (c.value[0] <= 0) return;
  const script_campaign_host& campaign = *host().campaign;
  const int party = player_party();
  // The sum is taken in 64 bits so a huge count cannot wrap into room.
  const std::int64_t count = prisoners ? campaign.party_prisoner_count(party) : campaign.party_member_count(party);
  const std::int64_t limit = prisoners ? campaign.party_prisoner_limit(party) : campaign.party_companion_limit(party);
  c.result = c.value[0] <= limit - count;
}

// A nonzero third operand asks about joining as prisoners.
void party_can_join_party(operation_call& c) {
  c.result = false;
  if (!validate_party_id(c.value[0]) || !validate_party_id(c.value[1])) return;
  c.result = can_party_join(low32(c.value[0]), low32(c.value[1]), c.value[2] != 0);
}

// Scans the player's party stacks in order, comparing each troop with the full operand, and stops
// at the first match.
void player_party_has_troop(operation_call& c) {
  c.result = false;
  const script_campaign_host& campaign = *host().campaign;
  const int party = player_party();
  const int stacks = campaign.party_stack_count(party);
  for (int s = 0; s < stacks; ++s) {
    if (campaign.party_stack_troop(party, s) == c.value[0]) {
      c.result = true;
      return;
    }
  }
}

// True when the party is engaging and its AI target equals the second operand exactly; an invalid
// first id leaves the result as set.
void party_engaging_target(operation_call& c) {
  if (!validate_party_id(c.value[0])) return;
  const script_campaign_host& campaign = *host().campaign;
  c.result = campaign.party_ai_mode(low32(c.value[0])) == ai_mode_engaging &&
             campaign.party_ai_target(low32(c.value[0])) == c.value[1];
}
void party_engaging(operation_call& c) {
  if (!validate_party_id(c.value[0])) return;
  c.result = host().campaign->party_ai_mode(low32(c.value[0])) == ai_mode_engaging;
}
// An inactive id gives false instead of leaving the result as set, as the other party tests do.
void party_attackable(operation_call& c) {
  if (!is_party_active(low32(c.value[0]))) {
    c.result = false;
    return;
  }
  c.result = (host().campaign->party_flags(low32(c.value[0])) & party_flags_invisible_to_ai) == 0;
}

// Scans inventory slots first_slot up to but not including end_slot; an empty range gives false.
bool troop_holds_item(int troop, int first_slot, int end_slot, std::int64_t item) {
  const script_module_host& module = *host().module;
  for (int s = first_slot; s < end_slot; ++s) {
    if (module.troop_inventory_item(troop, s) == item) return true;
  }
  return false;
}
// Searches the whole inventory; when there is no player troop (negative id), the result is false.
void player_has_item(operation_call& c) {
  const int troop = host().campaign->player_troop();
  c.result = troop >= 0 && troop_holds_item(troop, 0, host().module->troop_inventory_slot_count(troop), c.value[0]);
}
void troop_has_item_equipped(operation_call& c) {
  c.result = false;
  if (!validate_troop_id(c.value[0])) return;
  const int troop = low32(c.value[0]);
  // Only equipment slots count, capped at the troop's own slot count so a troop with fewer slots
  // is not read past its end.
  const int slots = std::min(equipment_slot::count, host().module->troop_inventory_slot_count(troop));
  c.result = troop_holds_item(troop, 0, slots, c.value[1]);
}
// A troop counts as placed when its placement index is 0 or more.
void troop_is_placed(operation_call& c) {
  c.result = false;
  if (validate_troop_id(c.value[0])) c.result = host().module->troop_placement(low32(c.value[0])) >= 0;
}
// The flag is a compile-time mask, and the result starts false, so an invalid troop id gives
// false.
template <std::uint64_t flag>
void troop_flag_test(operation_call& c) {
  c.result = false;
  if (validate_troop_id(c.value[0])) c.result = (host().module->troop_flags(low32(c.value[0])) & flag) != 0;
}

// Reads one bit of the quest's status word: quest_status_test<9> on a status of 0x200 gives true.
// An invalid quest id leaves the result as set.
template <int bit>
void quest_status_test(operation_call& c) {
  if (validate_quest_id(c.value[0])) c.result = (host().module->quest_status(low32(c.value[0])) >> bit) & 1u;
}

// Numbers of this range that name no operation.
void unrecognized(operation_call&) {
  report_script_error_f("Unrecognized opcode %d.", reported_opcode());
}

}  // namespace

// Numbers 30 through 204 that have no handler yet get the unrecognized-opcode handler;
// find_operation_handler keeps any that another family has already registered.
void register_condition_operations() {
  for (std::uint32_t n = 30; n <= 204; ++n) {
    if (!find_operation_handler(n)) register_operation(n, unrecognized);
  }
  register_operation(opcode::player_party_near_target, player_party_near_target);
  register_operation(opcode::context_flag_test, context_flag_test);
  register_operation(opcode::player_in_encounter, player_in_encounter);
  register_operation(opcode::conversation_window_on_top, conversation_window_on_top);
  register_operation(opcode::conversation_on_map, conversation_on_map);
  register_operation(opcode::set_player_troop, set_player_troop);
  register_operation(opcode::store_last_dialog_option, store_last_dialog_option);
  register_operation(opcode::set_result_string, set_result_string);
  register_operation(opcode::key_down, key_down);
  register_operation(opcode::key_clicked, key_clicked);
  // false selects the held form of the control test, and true the clicked form.
  register_operation(opcode::game_control_down, control_test<false>);
  register_operation(opcode::game_control_clicked, control_test<true>);
  register_operation(opcode::store_mouse_position, store_mouse_position);
  // The template argument 0 or 1 picks which of the two campaign rates is read or set.
  register_operation(opcode::store_campaign_rate_a, store_campaign_rate<0>);
  register_operation(opcode::set_campaign_rate_a, set_campaign_rate<0>);
  register_operation(opcode::store_campaign_rate_b, store_campaign_rate<1>);
  register_operation(opcode::set_campaign_rate_b, set_campaign_rate<1>);
  register_operation(opcode::player_party_below_companion_limit, player_party_below_limit<false>);
  register_operation(opcode::player_party_below_prisoner_limit, player_party_below_limit<true>);
  register_operation(opcode::partner_can_join_as_companions, partner_can_join<false>);
  register_operation(opcode::partner_can_join_as_prisoners, partner_can_join<true>);
  register_operation(opcode::player_party_has_companion_room, player_party_has_room<false>);
  register_operation(opcode::player_party_has_prisoner_room, player_party_has_room<true>);
  register_operation(opcode::party_can_join_party, party_can_join_party);
  register_operation(opcode::player_party_has_troop, player_party_has_troop);
  register_operation(opcode::party_engaging_target, party_engaging_target);
  register_operation(opcode::party_engaging, party_engaging);
  register_operation(opcode::party_attackable, party_attackable);
  register_operation(opcode::player_has_item, player_has_item);
  register_operation(opcode::troop_has_item_equipped, troop_has_item_equipped);
  register_operation(opcode::troop_is_placed, troop_is_placed);
  register_operation(opcode::troop_is_cheapest_first_ranged, troop_flag_test<troop_flag::cheapest_first_ranged>);
  register_operation(opcode::troop_is_cheapest_horse, troop_flag_test<troop_flag::cheapest_horse>);
  // Bits 8 through 12 of the quest status word each get their own operation.
  register_operation(opcode::quest_status_bit_8, quest_status_test<8>);
  register_operation(opcode::quest_status_bit_9, quest_status_test<9>);
  register_operation(opcode::quest_status_bit_10, quest_status_test<10>);
  register_operation(opcode::quest_status_bit_11, quest_status_test<11>);
  register_operation(opcode::quest_status_bit_12, quest_status_test<12>);
}

}  // namespace hm
