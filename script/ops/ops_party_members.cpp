// Troops joining and leaving the player's party, with what the player is told;
// experience for troops and the player's heroes; parties spawned near others;
// the game words module code leaves for the world map; the running mission's
// end tests; the item kinds' trade factors.
#include <algorithm>
#include <cstdint>

#include "engine/core/random.h"
#include "script/dialog/conversation.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/host/troop_flags.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Runs the script operations on the player's party, experience, map parties, game words, mission
// end tests and item trade factors. Each is a handler taking an operation_call, and
// register_party_member_operations binds each one to its opcode. Handlers read operands from
// c.value, cut ids to 32 bits with low32 and saturate amounts with clamp32. They reach the
// campaign, the mission, the module and the UI through the current script host. Tests write
// c.result, value operations write through c.store or register 0, and settings go into the shared
// game words.
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr int mission_team_count = 8;

const script_host& host() { return current_script_host(); }
script_campaign_host& campaign() { return *host().campaign; }
game_script_words& words() { return campaign().game_words(); }
// Keeps only the low 32 bits, and is used on ids a validator has already checked; clamp32
// saturates instead, so clamp32(5000000000) gives INT32_MAX where low32 would wrap.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
std::int32_t clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }
// True when the module marks the troop with the hero flag; heroes are named alone in messages and
// are skipped by release_prisoners.
bool is_hero(int troop) { return (host().module->troop_flags(troop) & troop_flag::hero) != 0; }

// Queued, as every change of the player's party is told: the list shows it at
// its next free moment, after what the same frame has already written.
void tell(std::string_view key, std::initializer_list<format_arg> args) {
  const ruv_string text = format_ui_text(key, args);
  host().ui->post_pending_message(text.view(), white);
}

ruv_string troop_name(int troop) { return host().module->troop_name(troop); }

// The player's party when it is active; -1 (reported) otherwise.
int player_party() {
  const int party = campaign().player_party();
  return validate_party_id(party) ? party : -1;
}

// --- membership ---

// The conversation partner's party joins the player's; without a partner
// party nothing happens.
template <bool as_prisoners>
void partner_joins(operation_call&) {
  const int partner = g_conversation.partner_party;
  // A negative partner id or an inactive partner party ends the call with no message.
  if (partner < 0 || !is_party_active(partner)) return;
  const int party = player_party();
  // A partner that already is the player's party is not joined to itself.
  if (party < 0 || partner == party) return;
  tell(as_prisoners ? "ui_value_joined_party_as_prisoner" : "ui_value_joined_your_party",
       {campaign().party_display_name(partner).view()});
  // The message is queued before join_party runs, so the partner's display name is read before the
  // join changes anything.
  campaign().join_party(partner, party, as_prisoners);
}

template <bool as_prisoner>
void troop_joins(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  const int party = player_party();
  if (party < 0) return;
  const int troop = low32(c.value[0]);
  // Adds exactly one of the troop, as a prisoner in the true instantiation; the message follows
  // only when the player's party was valid.
  campaign().add_troops_to_party(party, troop, 1, as_prisoner);
  tell(as_prisoner ? "ui_value_has_been_taken_prisoner" : "ui_value_has_joined_party", {troop_name(troop).view()});
}

// One troop leaves a party: a prisoner when the party holds one, else a member.
void troop_leaves(operation_call& c) {
  if (!validate_troop_id(c.value[0]) || !validate_party_id(c.value[1])) return;
  const int troop = low32(c.value[0]);
  const int party = low32(c.value[1]);
  bool held_prisoner = false;
  // Bit 1 of a stack's flags marks a prisoner stack. A prisoner stack of this troop with a
  // positive count makes the removal come from the prisoners, so a party holding 2 of the troop as
  // members and 1 as prisoner loses the prisoner.
  const int stacks = campaign().party_stack_count(party);
  for (int i = 0; i < stacks; ++i) {
    const script_troop_stack s = campaign().party_stack(party, i);
    if (s.troop == troop && (s.flags & 1) != 0 && s.count > 0) held_prisoner = true;
  }
  campaign().remove_troops_from_party(party, troop, 1, held_prisoner, false);
  // Only a party operand of 0 gets the message; removals from any other party are silent.
  if (c.value[1] == 0) tell("ui_value_left_the_party", {troop_name(troop).view()});
}

void release_prisoners(operation_call&) {
  const int party = player_party();
  if (party < 0) return;
  for (int i = campaign().party_stack_count(party) - 1; i >= 0; --i) {
    const script_troop_stack s = campaign().party_stack(party, i);
    // Only prisoner stacks of troops that are not heroes are released, each with its whole count
    // at once; heroes held as prisoners stay.
    if ((s.flags & 1) == 0 || is_hero(s.troop)) continue;
    const int removed = campaign().remove_troops_from_party(party, s.troop, s.count, true, false);
    // The message uses the count the removal reports, and none is queued when that is zero.
    if (removed > 0) tell("ui_number_values_left_the_party", {removed, troop_name(s.troop).view()});
  }
}

template <bool prisoners>
void troops_leave(operation_call& c) {
  if (!validate_troop_id(c.value[0])) return;
  // A count of zero or less does nothing; larger counts saturate to 32 bits before the removal.
  if (c.value[1] <= 0) return;
  const int party = player_party();
  if (party < 0) return;
  const int troop = low32(c.value[0]);
  const int removed = campaign().remove_troops_from_party(party, troop, clamp32(c.value[1]), prisoners, false);
  // Prisoner removals are always silent, as are removals that report none.
  if (prisoners || removed <= 0) return;
  // A hero is named alone; any other troop is told with the count the removal reports.
  if (is_hero(troop)) {
    tell("ui_value_left_the_party", {troop_name(troop).view()});
  } else {
    tell("ui_number_value_left_the_party", {removed, troop_name(troop).view()});
  }
}

void heal_player_party(operation_call&) {
  const int party = player_party();
  // The party and the player's mission agent are healed independently, so either may happen
  // without the other.
  if (party >= 0) campaign().heal_party(party);
  const int agent = host().mission->player_agent();
  if (agent >= 0) host().mission->heal_agent(agent);
}

// --- experience ---

void troop_experience(operation_call& c) {
  // The troop is the second operand and the amount the first; the amount saturates to 32 bits.
  if (validate_troop_id(c.value[1])) campaign().add_troop_experience(low32(c.value[1]), clamp32(c.value[0]));
}

void player_experience_with_chance(operation_call& c) {
  // r runs from 0 to 15816, so the factor runs from 0.5 up to about 1.49995; an amount of 100
  // gives between 50 and 149 after truncation.
  const int r = random_next() % 15817;
  const double amount = (static_cast<float>(r) * 0.00006322312f + 0.5f) * static_cast<double>(c.value[0]);
  campaign().add_troop_experience(campaign().player_troop(), clamp32(truncate_to_int64(amount)));
}

// The player's troop gains it all; the heroes among the player's member
// stacks after the first share it out evenly.
void player_experience_shared(operation_call& c) {
  const std::int32_t amount = clamp32(c.value[0]);
  // The player's troop gets the whole amount even when the party turns out not to be active.
  campaign().add_troop_experience(campaign().player_troop(), amount);
  const int party = campaign().player_party();
  // is_party_active is used here rather than player_party(), so an inactive party just ends the
  // call after the player's own gain.
  if (!is_party_active(party)) return;
  std::vector<int> heroes;
  const int stacks = campaign().party_stack_count(party);
  for (int i = 0; i < stacks; ++i) {
    const script_troop_stack s = campaign().party_stack(party, i);
    // The scan stops at the first stack with bit 1 set, so only stacks before it count; stack 0 is
    // always skipped.
    if ((s.flags & 1) != 0) break;
    if (i > 0 && is_hero(s.troop)) heroes.push_back(s.troop);
  }
  if (heroes.empty()) return;
  // Integer division drops the remainder: 100 shared by 3 heroes gives 33 each.
  const std::int32_t share = amount / static_cast<std::int32_t>(heroes.size());
  for (int troop : heroes) campaign().add_troop_experience(troop, share);
}

// --- parties on the map ---

void spawn_near(operation_call& c) {
  if (!validate_party_id(c.value[0]) || !validate_party_template_id(c.value[1])) return;
  const vec3 at = campaign().party_map_position(low32(c.value[0]));
  // The spawned party's result goes to register 0; it is placed within spawn_radius of the source
  // party's map position.
  g_script_state.registers[0] = campaign().spawn_party_near(low32(c.value[1]), at.x, at.y, words().spawn_radius);
}

// The operand is taken as it is, with no hundredths scaling.
void set_spawn_radius(operation_call& c) { words().spawn_radius = static_cast<float>(c.value[0]); }

void clear_top_flag_byte(operation_call& c) {
  if (!validate_party_id(c.value[1])) return;
  const int party = low32(c.value[1]);
  // Clears bits 56 to 63 of the party's 64-bit flags and keeps the rest.
  campaign().set_party_flags(party, campaign().party_flags(party) & ~(std::uint64_t{0xFF} << 56), false);
}

void set_strength_bounds(operation_call& c) {
  const std::int64_t lo = std::clamp<std::int64_t>(c.value[0], 0, 101);
  const std::int64_t hi = std::clamp<std::int64_t>(c.value[1], 0, 101);
  // Both bounds are clamped to 0..101 first, so (-5, 200) becomes (0, 101); a pair with the low
  // bound above the high one is ignored and the old bounds stay.
  if (lo <= hi) campaign().set_party_strength_bounds(static_cast<float>(lo), static_cast<float>(hi));
}

// --- game words ---

// The list holds 50 entries; more from one run of the hook are dropped.
void add_context_menu_entry(operation_call& c) {
  if (!validate_string_id(c.value[0], c.tag[0])) return;
  game_script_words& w = words();
  // The full check comes before the count is raised, so the count never passes the array size; a
  // rejected entry is dropped after the warning.
  if (w.context_menu_count >= game_script_words::context_menu_size) {
    report_script_error_f("SCRIPT WARNING ON OPCODE %d: Context menu is full (%d entries)",
                          reported_opcode(), game_script_words::context_menu_size);
    return;
  }
  auto& entry = w.context_menu[static_cast<std::size_t>(w.context_menu_count++)];
  // The text is formatted when the entry is added, not when the menu is shown.
  entry.text = format_text(get_string_by_reference(c.value[0], c.tag[0]));
  entry.value = low32(c.value[1]);
}

// The running average of the difficulty rating over real time.
void average_difficulty(operation_call& c) {
  game_script_words& w = words();
  // Engine clock ticks scaled by 0.00001 feed the average; the stored result is that average
  // truncated toward zero.
  update_difficulty_average(w, static_cast<float>(static_cast<double>(host().engine->clock_ticks(0)) * 0.00001));
  c.store(static_cast<std::int64_t>(w.difficulty_average));
}

// 1020 and 1025 set words of the game that nothing in the game reads: a
// module's call is taken and changes nothing (docs/module_files/scripts.md).
void set_start_flag(operation_call&) {}

void select_party(operation_call& c) { words().selected_party = low32(c.value[0]); }

void set_pending_value(operation_call&) {}

template <int kind>
void set_wait(operation_call& c) {
  // The rest is set even for a zero or negative duration; only the flag and AI changes below need
  // a positive one.
  campaign().set_rest(static_cast<float>(c.value[0]), low32(c.value[1]), kind);
  if (c.value[0] <= 0) return;
  // A party that may not be attacked while it rests keeps out of sight.
  const bool in_place = c.value[2] == 0;
  // A third operand of 0 sets the rest flag to 1 and the AI mode to 8; any other value sets both
  // to 0.
  campaign().set_rest_flag(in_place ? 1 : 0);
  const int party = campaign().player_party();
  if (is_party_active(party)) campaign().set_party_ai_mode(party, in_place ? 8 : 0);
}

// --- the running mission ---

void battle_won_after(operation_call& c) {
  // The result starts false, so each early return reports no win.
  c.result = false;
  const script_mission_host& mission = *host().mission;
  const int agent = mission.player_agent();
  if (agent < 0) return;
  const int team = mission.agent_team(agent);
  for (int t = 0; t < mission_team_count; ++t) {
    // Any team whose relation to the player's team is -1 and that still has members keeps the
    // result false.
    if (mission.team_relation(team, t) == -1 && mission.team_member_count(t) > 0) return;
  }
  // With an operand of 5, for example, 7.2 seconds since the reference gives true and 4.9 gives
  // false.
  c.result = mission.seconds_since_reference() > static_cast<float>(c.value[0]);
}

void always_true(operation_call&) {}

void teams_left_at_most(operation_call& c) {
  int left = 0;
  // Counts the teams among the eight that still have members; with two such teams, an operand of 2
  // gives true and 1 gives false.
  for (int t = 0; t < mission_team_count; ++t) left += host().mission->team_member_count(t) > 0 ? 1 : 0;
  c.result = left <= c.value[0];
}

void player_agent_down(operation_call& c) {
  const int agent = host().mission->player_agent();
  // No player agent counts as not down; any agent state other than 1 counts as down.
  c.result = agent >= 0 && host().mission->agent_state(agent) != 1;
}

// --- item kinds ---

void reset_item_factors(operation_call&) { campaign().set_item_kind_factor(-1, 1.0f); }

void set_item_factor(operation_call& c) {
  // Factors are given in hundredths: 150 becomes 1.5.
  if (validate_item_kind_id(c.value[0])) campaign().set_item_kind_factor(low32(c.value[0]), static_cast<float>(c.value[1]) * 0.01f);
}

void set_item_type_factor(operation_call& c) {
  // Only type indices 0 to 255 are accepted; others are ignored without a report.
  if (c.value[0] >= 0 && c.value[0] <= 0xFF) campaign().set_item_type_factor(low32(c.value[0]), static_cast<float>(c.value[1]) * 0.01f);
}

}  // namespace

// Binds each handler, and each template instantiation, to its own opcode.
void register_party_member_operations() {
  register_operation(opcode::add_context_menu_entry, add_context_menu_entry);
  register_operation(opcode::average_difficulty, average_difficulty);
  register_operation(opcode::battle_won_after, battle_won_after);
  register_operation(opcode::always_true, always_true);
  register_operation(opcode::teams_left_at_most, teams_left_at_most);
  register_operation(opcode::player_agent_down, player_agent_down);
  register_operation(opcode::set_start_flag, set_start_flag);
  register_operation(opcode::select_party, select_party);
  register_operation(opcode::set_pending_value, set_pending_value);
  register_operation(opcode::set_wait_kind_0, set_wait<0>);
  register_operation(opcode::set_wait_kind_1, set_wait<1>);
  register_operation(opcode::add_troop_experience, troop_experience);
  register_operation(opcode::add_player_experience_with_chance, player_experience_with_chance);
  register_operation(opcode::add_player_experience_shared, player_experience_shared);
  register_operation(opcode::party_clear_top_flag_byte, clear_top_flag_byte);
  register_operation(opcode::set_strength_bounds, set_strength_bounds);
  register_operation(opcode::spawn_party_near, spawn_near);
  register_operation(opcode::set_spawn_radius, set_spawn_radius);
  register_operation(opcode::reset_item_factors, reset_item_factors);
  register_operation(opcode::set_item_factor, set_item_factor);
  register_operation(opcode::set_item_type_factor, set_item_type_factor);

  register_operation(opcode::partner_joins_as_companion, partner_joins<false>);
  register_operation(opcode::partner_joins_as_prisoner, partner_joins<true>);
  register_operation(opcode::troop_joins_as_companion, troop_joins<false>);
  register_operation(opcode::troop_joins_as_prisoner, troop_joins<true>);
  register_operation(opcode::troop_leaves, troop_leaves);
  register_operation(opcode::release_prisoners, release_prisoners);
  register_operation(opcode::troops_leave_companions, troops_leave<false>);
  register_operation(opcode::troops_leave_prisoners, troops_leave<true>);
  register_operation(opcode::heal_player_party, heal_player_party);
}

}  // namespace hm
