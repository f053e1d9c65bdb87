// Operations on the parties of the world map: their members and prisoners,
// names, flags, faction, icons and position, the AI's fields, experience and
// upgrades, casualties and attachment. The campaign does the work; these
// check the operands and hand the results back.
#include <algorithm>
#include <cstdint>

#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/party_flags.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// The colour handed to post_pending_message for the shared-experience message; every bit is set.
constexpr std::uint32_t white = 0xFFFFFFFFu;
// Skill indices run 0..41; skill_level refuses anything else.
constexpr int party_skill_count = 42;

script_campaign_host& campaign() { return *current_script_host().campaign; }
// Keeps the low 32 bits, so a value beyond the int32 range wraps rather than clamps. This is why
// several operations clamp a count before passing it here.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
float as_float(std::int64_t v) { return static_cast<float>(v); }
// No bounds check here: every caller runs validate_register_id on the index first.
frame& pos(std::int64_t index) { return g_script_state.position_registers[static_cast<std::size_t>(index)]; }
// Register 0 carries the result of the add and remove operations below.
void set_register_0(std::int64_t v) { g_script_state.registers[0] = v; }

bool valid_party(std::int64_t id) { return validate_party_id(id); }
// Checks the common operand layout of the troop operations: p0 is the party, p1 the troop.
bool valid_party_troop(const operation_call& c) { return valid_party(c.value[0]) && validate_troop_id(c.value[1]); }

// Member stacks: the stacks before the first prisoner stack.
int member_stack_count(int party) {
  // Counts from the front and stops at the first stack with bit 1 of its flags set. This relies on
  // member stacks coming before prisoner stacks: flags 0, 0, 1, 1 give 2.
  const int count = campaign().party_stack_count(party);
  int i = 0;
  while (i < count && (campaign().party_stack(party, i).flags & 1) == 0) ++i;
  return i;
}

// Troops of a troop in a party's stacks of one prisoner state.
std::int64_t count_troop(int party, int troop, bool prisoners) {
  // Unlike member_stack_count, this scans every stack and does not depend on stack order. Several
  // stacks of the same troop in one state are summed.
  std::int64_t total = 0;
  const int count = campaign().party_stack_count(party);
  for (int i = 0; i < count; ++i) {
    const script_troop_stack s = campaign().party_stack(party, i);
    if (s.troop == troop && ((s.flags & 1) != 0) == prisoners) total += s.count;
  }
  return total;
}

void warn(const char* what, std::int32_t id) {
  // Only reports; the caller goes on, and the operation still succeeds.
  report_script_error_f("SCRIPT WARNING ON OPCODE %d: %s: %d", reported_opcode(), what, id);
}

// --- counts ---

void member_count(operation_call& c) {
  if (valid_party(c.value[1])) c.store(campaign().party_member_count(low32(c.value[1])));
}

void prisoner_count(operation_call& c) {
  if (valid_party(c.value[1])) c.store(campaign().party_prisoner_count(low32(c.value[1])));
}

// One handler serves three opcodes. party_count_troop adds members and prisoners,
// party_count_troop_prisoners counts prisoners only, and the members opcode falls to the else
// branch with prisoners false.
void troop_count(operation_call& c) {
  if (!valid_party(c.value[1]) || !validate_troop_id(c.value[2])) return;
  const int party = low32(c.value[1]);
  const int troop = low32(c.value[2]);
  // Masking with opcode_bits_mask leaves only the opcode number, so a word that carries extra bits
  // still matches the comparisons below.
  const std::uint32_t number = current_opcode_word() & opcode_bits_mask;
  if (number == opcode::party_count_troop) {
    c.store(count_troop(party, troop, false) + count_troop(party, troop, true));
  } else {
    c.store(count_troop(party, troop, number == opcode::party_count_troop_prisoners));
  }
}

void free_companion_room(operation_call& c) {
  if (!valid_party(c.value[1])) return;
  const int party = low32(c.value[1]);
  // Both values are widened before subtracting, and the result is negative when the party is over
  // its limit: limit 10 with 12 members stores -2.
  c.store(static_cast<std::int64_t>(campaign().party_companion_limit(party)) - campaign().party_member_count(party));
}

void free_prisoner_room(operation_call& c) {
  if (!valid_party(c.value[1])) return;
  const int party = low32(c.value[1]);
  c.store(static_cast<std::int64_t>(campaign().party_prisoner_limit(party)) - campaign().party_prisoner_count(party));
}

// --- fields ---

void set_flags(operation_call& c) {
  if (!valid_party(c.value[0])) return;
  const int party = low32(c.value[0]);
  const auto mask = static_cast<std::uint64_t>(c.value[1]);
  const std::uint64_t flags = campaign().party_flags(party);
  // A non-zero p2 sets the mask's bits and zero clears them. For flags 0b0110 and mask 0b0011, p2
  // = 1 gives 0b0111 and p2 = 0 gives 0b0100.
  campaign().set_party_flags(party, c.value[2] != 0 ? flags | mask : flags & ~mask, true);
}

void set_text(operation_call& c) {
  if (!valid_party(c.value[0]) || !validate_string_id(c.value[1], c.tag[1])) return;
  campaign().set_party_text(low32(c.value[0]), format_text(get_string_by_reference(c.value[1], c.tag[1])));
}

void set_name(operation_call& c) {
  if (!valid_party(c.value[0]) || !validate_string_id(c.value[1], c.tag[1])) return;
  campaign().set_party_name(low32(c.value[0]), format_text(get_string_by_reference(c.value[1], c.tag[1])));
}

void terrain(operation_call& c) {
  if (valid_party(c.value[1])) c.store(campaign().party_terrain(low32(c.value[1])));
}

void party_template(operation_call& c) {
  if (valid_party(c.value[1])) c.store(campaign().party_template_of(low32(c.value[1])));
}

void set_faction(operation_call& c) {
  if (valid_party(c.value[0]) && validate_faction_id(c.value[1])) {
    campaign().set_party_faction(low32(c.value[0]), low32(c.value[1]));
  }
}

void set_map_icon(operation_call& c) {
  if (!valid_party(c.value[0]) || !validate_map_icon_id(c.value[1])) return;
  const int party = low32(c.value[0]);
  const std::uint64_t flags = campaign().party_flags(party);
  // The icon lives in the icon bits of the party's flags. Those bits are replaced and every other
  // flag is kept, and masking the id stops it from spilling into the other flags.
  campaign().set_party_flags(party, (flags & ~party_flag_icon_mask) | (static_cast<std::uint64_t>(c.value[1]) & party_flag_icon_mask),
                             true);
}

void set_second_icon(operation_call& c) {
  if (valid_party(c.value[0]) && validate_map_icon_id(c.value[1])) {
    campaign().set_party_second_icon(low32(c.value[0]), low32(c.value[1]));
  }
}

void map_icon(operation_call& c) {
  // Reads back the same icon bits that set_map_icon writes.
  if (valid_party(c.value[1])) c.store(static_cast<std::int64_t>(campaign().party_flags(low32(c.value[1])) & party_flag_icon_mask));
}

void add_particle_system(operation_call& c) {
  if (!valid_party(c.value[0]) || !validate_particle_system_id(c.value[1])) return;
  campaign().add_party_particle_system(low32(c.value[0]), low32(c.value[1]));
}

void clear_particle_systems(operation_call& c) {
  if (valid_party(c.value[0])) campaign().clear_party_particle_systems(low32(c.value[0]));
}

// The first share in percent, held to 0 .. 100 (the operand after the party:
// the party id itself is no percentage).
void set_first_share_clamped(operation_call& c) {
  if (!valid_party(c.value[0])) return;
  // p1 = 37 becomes 0.37, p1 = 150 becomes 1.0, and p1 = -5 becomes 0.0.
  campaign().set_party_share(low32(c.value[0]), 0, as_float(std::clamp<std::int64_t>(c.value[1], 0, 100)) * 0.01f);
}

void set_first_share(operation_call& c) {
  // Unlike the clamped form, the value passes as it is: p1 = 150 gives 1.5 and p1 = -20 gives
  // -0.2.
  if (valid_party(c.value[0])) campaign().set_party_share(low32(c.value[0]), 0, as_float(c.value[1]) * 0.01f);
}

void second_share(operation_call& c) {
  // Share 1 is scaled by 100, so a share of 0.25 reads back as 25.
  if (valid_party(c.value[1])) c.store(round_half_down(campaign().party_share(low32(c.value[1]), 1) * 100.0f));
}

void set_second_share(operation_call& c) {
  if (!valid_party(c.value[0])) return;
  // Held to 0..100 just as the first share's clamped form is.
  campaign().set_party_share(low32(c.value[0]), 1, as_float(std::clamp<std::int64_t>(c.value[1], 0, 100)) * 0.01f);
}

// --- the AI ---

void set_ai_behaviour(operation_call& c) {
  // The behaviour number is passed on without a range check here.
  if (valid_party(c.value[0])) campaign().set_party_ai_behaviour(low32(c.value[0]), low32(c.value[1]));
}

void set_ai_target_party(operation_call& c) {
  if (valid_party(c.value[0]) && valid_party(c.value[1])) {
    campaign().set_party_ai_target_party(low32(c.value[0]), low32(c.value[1]));
  }
}

void set_ai_target_position(operation_call& c) {
  // Only x and y of the register's origin reach the host.
  if (!valid_party(c.value[0]) || !validate_register_id(c.value[1])) return;
  const vec3& at = pos(c.value[1]).origin;
  campaign().set_party_ai_target_position(low32(c.value[0]), at.x, at.y);
}

void set_ai_value(operation_call& c) {
  if (valid_party(c.value[0])) campaign().set_party_ai_value(low32(c.value[0]), as_float(c.value[1]));
}

void set_attack_delay(operation_call& c) {
  // A negative delay becomes 0; positive values pass unchanged.
  if (valid_party(c.value[0])) campaign().set_party_attack_delay(low32(c.value[0]), as_float(std::max<std::int64_t>(c.value[1], 0)));
}

void ai_target_in_mode_8(operation_call& c) {
  if (!valid_party(c.value[1])) return;
  const int party = low32(c.value[1]);
  // Stores the AI target only while the party's AI mode is 8; in every other mode it stores -1.
  c.store(campaign().party_ai_mode(party) == 8 ? campaign().party_ai_target(party) : -1);
}

// --- placement ---

void place_near(operation_call& c) {
  // Party p0 is placed near party p1's map position, with p2 handed to the host as a float.
  if (!valid_party(c.value[0]) || !valid_party(c.value[1])) return;
  const vec3 at = campaign().party_map_position(low32(c.value[1]));
  campaign().place_party_near(low32(c.value[0]), at.x, at.y, as_float(c.value[2]));
}

void position_to_register(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !valid_party(c.value[1])) return;
  frame& f = pos(c.value[0]);
  // Reset to identity before the origin is written, so no rotation from earlier use remains in the
  // register.
  f = frame::identity();
  f.origin = campaign().party_map_position(low32(c.value[1]));
}

void set_position(operation_call& c) {
  // Only x and y of the register's origin are used as the new map position.
  if (!valid_party(c.value[0]) || !validate_register_id(c.value[1])) return;
  const vec3& at = pos(c.value[1]).origin;
  // Off the map the party stays where it was.
  if (!campaign().set_party_position(low32(c.value[0]), at.x, at.y)) warn("No map under the position of party", low32(c.value[0]));
}

void reachable_point(operation_call& c) {
  // A negative p2 does nothing. Only x and y of p0 are written, so its z and rotation stay as they
  // were.
  if (!validate_register_id(c.value[0]) || !validate_register_id(c.value[1]) || c.value[2] < 0) return;
  const vec3 centre = pos(c.value[1]).origin;
  const vec3 at = campaign().random_reachable_map_point(centre.x, centre.y, as_float(c.value[2]));
  pos(c.value[0]).origin.x = at.x;
  pos(c.value[0]).origin.y = at.y;
}

template <bool water>
void terrain_point(operation_call& c) {
  // The condition is set to fail first, so bad operands fail it instead of leaving it as it was.
  // Otherwise it holds exactly when the host finds a point of the asked terrain.
  c.result = false;
  if (!validate_register_id(c.value[0]) || !validate_register_id(c.value[1]) || c.value[2] < 0) return;
  const vec3 centre = pos(c.value[1]).origin;
  vec3 at;
  c.result = campaign().random_map_point_of_terrain(centre.x, centre.y, as_float(c.value[2]), water, at);
  pos(c.value[0]).origin.x = at.x;
  pos(c.value[0]).origin.y = at.y;
}

// --- troops ---

template <bool prisoners>
void add_troops_counted(operation_call& c) {
  // Register 0 gets the host's return value. Bad operands or a count of 0 or less leave register 0
  // untouched.
  if (!valid_party_troop(c) || c.value[2] <= 0) return;
  set_register_0(campaign().add_troops_to_party(low32(c.value[0]), low32(c.value[1]), low32(c.value[2]), prisoners));
}

void insert_leader_stack(operation_call& c) {
  // Party 0 is refused. The count is held to 1..0x7FFFFFFF, so 0 or a negative count adds one
  // troop. A full party is reported and the operation still succeeds.
  if (c.value[0] == 0 || !valid_party_troop(c)) return;
  const int party = low32(c.value[0]);
  const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(c.value[2], 1, 0x7FFFFFFF));
  if (!campaign().insert_first_stack(party, low32(c.value[1]), count)) warn("Party is full; no stack added to party", party);
}

template <bool prisoners>
void add_troops_to_stacks(operation_call& c) {
  // Same operand checks as add_troops_counted, but nothing is written to register 0.
  if (!valid_party_troop(c) || c.value[2] <= 0) return;
  campaign().add_troops_to_stacks(low32(c.value[0]), low32(c.value[1]), low32(c.value[2]), prisoners);
}

template <bool prisoners, bool wounded_first>
void remove_troops(operation_call& c) {
  // Register 0 is zeroed first, so bad operands read back as 0 troops removed.
  set_register_0(0);
  if (!valid_party_troop(c) || c.value[2] <= 0) return;
  // Capped before the cast so a large count cannot wrap: 2^32 + 3 becomes 0x7FFFFFFF rather than
  // 3.
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(c.value[2], 0x7FFFFFFF));
  set_register_0(campaign().remove_troops_from_party(low32(c.value[0]), low32(c.value[1]), n, prisoners, wounded_first));
}

void clear_stacks(operation_call& c) {
  if (valid_party(c.value[0])) campaign().clear_party_stacks(low32(c.value[0]));
}

void add_wounded(operation_call& c) {
  // The third operand passes through low32 without a range check here.
  if (valid_party_troop(c)) campaign().add_wounded_to_troop(low32(c.value[0]), low32(c.value[1]), low32(c.value[2]));
}

// --- stacks ---

void member_stacks(operation_call& c) {
  if (valid_party(c.value[1])) c.store(member_stack_count(low32(c.value[1])));
}

void prisoner_stacks(operation_call& c) {
  if (!valid_party(c.value[1])) return;
  const int party = low32(c.value[1]);
  // Every stack after the member stacks is a prisoner stack.
  c.store(campaign().party_stack_count(party) - member_stack_count(party));
}

enum class stack_value { troop, count, wounded, seed };

// Stack p2 of party p1 (from the first prisoner stack when prisoners), within
// the party's stacks; nothing is stored beyond them.
template <stack_value what, bool prisoners>
void stack_query(operation_call& c) {
  if (!valid_party(c.value[1])) return;
  const int party = low32(c.value[1]);
  const std::int64_t index = (prisoners ? member_stack_count(party) : 0) + c.value[2];
  if (index < 0 || index >= campaign().party_stack_count(party)) return;
  const script_troop_stack s = campaign().party_stack(party, static_cast<int>(index));
  // what is a template argument, so each instantiation takes a single branch.
  switch (what) {
    case stack_value::troop: c.store(s.troop); break;
    case stack_value::count: c.store(s.count); break;
    case stack_value::wounded: c.store(s.wounded); break;
    case stack_value::seed: c.store(campaign().stack_seed(party, static_cast<int>(index))); break;
  }
}

// A member's seed: stacks 0 .. 31; a party other than the player's has seeds
// only for the stacks it holds (0 beyond them).
void stack_seed(operation_call& c) {
  if (!valid_party(c.value[1]) || c.value[2] < 0 || c.value[2] > 31) return;
  const int party = low32(c.value[1]);
  const int stack = low32(c.value[2]);
  // The player's party gets a seed for any stack 0..31; other parties get 0 for stacks they do not
  // hold.
  if (party != campaign().player_party() && stack >= campaign().party_stack_count(party)) {
    c.store(0);
    return;
  }
  c.store(campaign().stack_seed(party, stack));
}

// --- attachment ---

void attach(operation_call& c) {
  if (!valid_party(c.value[0]) || !valid_party(c.value[1])) return;
  // A failed attach is reported with p1's id, and the operation still succeeds.
  if (!campaign().attach_party(low32(c.value[0]), low32(c.value[1]))) warn("Party cannot be attached to party", low32(c.value[1]));
}

void detach(operation_call& c) {
  if (valid_party(c.value[0])) campaign().detach_party(low32(c.value[0]));
}

void copy_members(operation_call& c) {
  if (valid_party(c.value[0]) && valid_party(c.value[1])) campaign().copy_party_members(low32(c.value[0]), low32(c.value[1]));
}

void attach_by_kind(operation_call& c) {
  if (valid_party(c.value[0])) campaign().attach_party_by_kind(low32(c.value[0]), low32(c.value[1]));
}

void leave_battle(operation_call& c) {
  if (valid_party(c.value[0])) campaign().leave_battle(low32(c.value[0]));
}

void set_battle_value(operation_call& c) {
  if (valid_party(c.value[0])) campaign().set_battle_value(low32(c.value[0]), as_float(c.value[1]));
}

void battle_opponent(operation_call& c) {
  // -1 is stored first, so an invalid party reads back as -1.
  c.store(-1);
  if (valid_party(c.value[1])) c.store(campaign().battle_opponent(low32(c.value[1])));
}

void attached_to(operation_call& c) {
  if (!valid_party(c.value[1])) {
    c.store(-1);
    return;
  }
  const int party = low32(c.value[1]);
  const int host = campaign().party_attached_to(party);
  // A host is returned only while is_party_active holds for it.
  if (host >= 0 && is_party_active(host)) {
    c.store(host);
    return;
  }
  // A link to a party that is gone is dropped.
  if (host >= 0) campaign().detach_party(party);
  c.store(-1);
}

void attached_count(operation_call& c) {
  // An invalid party reads as 0 attached parties.
  c.store(valid_party(c.value[1]) ? campaign().attached_party_count(low32(c.value[1])) : 0);
}

void attached_party(operation_call& c) {
  if (!valid_party(c.value[1])) {
    c.store(-1);
    return;
  }
  const int party = low32(c.value[1]);
  const std::int64_t i = c.value[2];
  // An index outside the attached range stores -1: with 2 attached parties, p2 = 2 gives -1.
  c.store(i >= 0 && i < campaign().attached_party_count(party) ? campaign().attached_party(party, static_cast<int>(i)) : -1);
}

// --- experience, casualties ---

void add_xp_to_stack(operation_call& c) {
  if (!valid_party(c.value[0])) return;
  const int party = low32(c.value[0]);
  // The stack index covers all stacks, members and prisoners alike. Experience of 0 or less does
  // nothing, and larger amounts are capped at 0x7FFFFFFF.
  if (c.value[1] < 0 || c.value[1] >= campaign().party_stack_count(party) || c.value[2] <= 0) return;
  campaign().add_xp_to_stack(party, low32(c.value[1]), low32(std::min<std::int64_t>(c.value[2], 0x7FFFFFFF)));
}

void give_xp_and_upgrade(operation_call& c) {
  // Experience must be positive and p2 must be 0..2; anything else does nothing.
  if (!valid_party(c.value[0]) || c.value[1] <= 0 || c.value[2] < 0 || c.value[2] > 2) return;
  campaign().give_party_xp_and_upgrade(low32(c.value[0]), as_float(c.value[1]), low32(c.value[2]));
}

void share_xp(operation_call& c) {
  if (!valid_party(c.value[0]) || c.value[1] <= 0) return;
  const int party = low32(c.value[0]);
  const float xp = as_float(c.value[1]);
  campaign().share_party_xp(party, xp);
  const std::int64_t shown = round_half_down(xp);
  // The message appears only for the player's party and shows the amount after rounding.
  if (shown != 0 && party == campaign().player_party()) {
    const ruv_string text = format_ui_text("ui_shared_number_experience_within_party", {shown});
    current_script_host().ui->post_pending_message(text.view(), white);
  }
}

void add_template_members(operation_call& c) {
  if (valid_party(c.value[0]) && validate_party_template_id(c.value[1])) {
    campaign().add_template_members(low32(c.value[0]), low32(c.value[1]), c.value[2] != 0);
  }
}

void inflict_casualties(operation_call& c) {
  if (!valid_party(c.value[0])) return;
  int recorder = -1;
  // The player's party records nothing; a bad recorder is reported, and the
  // casualties still happen.
  if (c.value[2] != campaign().player_party() && valid_party(c.value[2])) recorder = low32(c.value[2]);
  // The casualty count is held to 0..0x7FFFFFFF, so a negative p1 inflicts 0.
  campaign().inflict_casualties(low32(c.value[0]), low32(std::clamp<std::int64_t>(c.value[1], 0, 0x7FFFFFFF)), recorder);
}

void distribute_members(operation_call& c) {
  if (valid_party(c.value[0]) && valid_party(c.value[1])) {
    campaign().distribute_party_members(low32(c.value[0]), low32(c.value[1]));
  }
}

void skill_level(operation_call& c) {
  // 0 is stored first, so a bad party or a skill index outside 0..41 reads back as 0.
  c.store(0);
  if (!valid_party(c.value[1]) || c.value[2] < 0 || c.value[2] >= party_skill_count) return;
  c.store(campaign().party_skill_level(low32(c.value[1]), low32(c.value[2])));
}

// --- the meta mission's script step ---

void script_step(operation_call& c) { c.store(campaign().game_words().script_step); }
void set_script_step(operation_call& c) {
  // Held to -32..5: p0 = 9 stores 5 and p0 = -40 stores -32.
  campaign().game_words().script_step = static_cast<std::int32_t>(std::clamp<std::int64_t>(c.value[0], -32, 5));
}

}  // namespace

void register_party_operations() {
  register_operation(opcode::party_member_count, member_count);
  register_operation(opcode::party_prisoner_count, prisoner_count);
  register_operation(opcode::party_set_flags, set_flags);
  register_operation(opcode::party_set_text, set_text);
  register_operation(opcode::party_terrain, terrain);
  register_operation(opcode::party_template, party_template);
  register_operation(opcode::party_add_members, add_troops_counted<false>);
  register_operation(opcode::party_add_prisoners, add_troops_counted<true>);
  register_operation(opcode::party_insert_leader_stack, insert_leader_stack);
  register_operation(opcode::party_add_members_to_stacks, add_troops_to_stacks<false>);
  register_operation(opcode::party_add_prisoners_to_stacks, add_troops_to_stacks<true>);
  register_operation(opcode::party_remove_members, remove_troops<false, false>);
  register_operation(opcode::party_remove_prisoners, remove_troops<true, false>);
  register_operation(opcode::party_clear_stacks, clear_stacks);
  register_operation(opcode::party_add_wounded, add_wounded);
  register_operation(opcode::party_remove_wounded_members, remove_troops<false, true>);
  register_operation(opcode::party_set_faction, set_faction);
  register_operation(opcode::party_place_near, place_near);
  register_operation(opcode::party_position_to_register, position_to_register);
  register_operation(opcode::party_set_position, set_position);
  register_operation(opcode::map_reachable_point, reachable_point);
  register_operation(opcode::map_terrain_point, terrain_point<false>);
  register_operation(opcode::map_terrain_point_by_water, terrain_point<true>);
  // All three troop-count opcodes map to troop_count, which tells them apart by the current opcode
  // number.
  register_operation(opcode::party_count_troop, troop_count);
  register_operation(opcode::party_count_troop_members, troop_count);
  register_operation(opcode::party_count_troop_prisoners, troop_count);
  register_operation(opcode::party_free_companion_room, free_companion_room);
  register_operation(opcode::party_free_prisoner_room, free_prisoner_room);
  register_operation(opcode::party_set_first_share_clamped, set_first_share_clamped);
  register_operation(opcode::party_set_ai_behaviour, set_ai_behaviour);
  register_operation(opcode::party_set_ai_target_party, set_ai_target_party);
  register_operation(opcode::party_set_ai_target_position, set_ai_target_position);
  register_operation(opcode::party_set_ai_value, set_ai_value);
  register_operation(opcode::party_set_attack_delay, set_attack_delay);
  register_operation(opcode::party_set_first_share, set_first_share);
  register_operation(opcode::party_member_stacks, member_stacks);
  register_operation(opcode::party_prisoner_stacks, prisoner_stacks);
  register_operation(opcode::party_stack_troop, stack_query<stack_value::troop, false>);
  register_operation(opcode::party_stack_count, stack_query<stack_value::count, false>);
  register_operation(opcode::party_stack_wounded, stack_query<stack_value::wounded, false>);
  register_operation(opcode::party_stack_seed, stack_seed);
  register_operation(opcode::party_prisoner_stack_troop, stack_query<stack_value::troop, true>);
  register_operation(opcode::party_prisoner_stack_count, stack_query<stack_value::count, true>);
  register_operation(opcode::party_prisoner_stack_seed, stack_query<stack_value::seed, true>);
  register_operation(opcode::party_attach, attach);
  register_operation(opcode::party_detach, detach);
  register_operation(opcode::party_copy_members, copy_members);
  register_operation(opcode::party_attach_by_kind, attach_by_kind);
  register_operation(opcode::party_ai_target_in_mode_8, ai_target_in_mode_8);
  register_operation(opcode::party_leave_battle, leave_battle);
  register_operation(opcode::party_set_battle_value, set_battle_value);
  register_operation(opcode::party_set_name, set_name);
  register_operation(opcode::party_add_xp_to_stack, add_xp_to_stack);
  register_operation(opcode::party_second_share, second_share);
  register_operation(opcode::party_set_second_share, set_second_share);
  register_operation(opcode::party_give_xp_and_upgrade, give_xp_and_upgrade);
  register_operation(opcode::party_share_xp, share_xp);
  register_operation(opcode::party_add_template_members, add_template_members);
  register_operation(opcode::party_set_map_icon, set_map_icon);
  register_operation(opcode::party_set_second_icon, set_second_icon);
  register_operation(opcode::party_add_particle_system, add_particle_system);
  register_operation(opcode::party_clear_particle_systems, clear_particle_systems);
  register_operation(opcode::party_battle_opponent, battle_opponent);
  register_operation(opcode::party_map_icon, map_icon);
  register_operation(opcode::party_skill_level, skill_level);
  register_operation(opcode::store_script_step, script_step);
  register_operation(opcode::set_script_step, set_script_step);
  register_operation(opcode::party_attached_to, attached_to);
  register_operation(opcode::party_attached_count, attached_count);
  register_operation(opcode::party_attached_party, attached_party);
  register_operation(opcode::party_inflict_casualties, inflict_casualties);
  register_operation(opcode::party_distribute_members, distribute_members);
}

}  // namespace hm
