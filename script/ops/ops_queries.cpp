// Random picks of quests, parties, troops and item kinds; party, party
// template and quest queries; the hour of the day; names and link texts in
// string registers; the date text; the mission's team statistics and script
// timers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "script/dialog/conversation.h"
#include "script/hooks/game_hooks.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/item_flags.h"
#include "script/host/quest_flags.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Tries random_quest makes before it gives up and stores -1.
constexpr int quest_pick_draws = 1000;
// Bounds both the draws inside pick_random_other_party and the redraws in
// two_random_other_parties.
constexpr int party_pick_draws = 100000;
// Item kinds drawn before a pick gives up (no kind of the types may be for
// sale at all).
constexpr int item_pick_draws = 100000;
// The armour types (head, body, foot, hand) and what a point of their armour
// weighs against a kind's acceptance, as so much of its value.
constexpr int armour_type_first = 12;
constexpr int armour_type_last = 15;
constexpr std::int64_t armour_weight = 10;
// Teams 0 to 7: the range scanned for statistics and the range team_strength accepts.
constexpr int team_count = 8;
// timer_seconds checks its template argument against this at compile time.
constexpr int script_timer_count = 3;

const script_host& host() { return current_script_host(); }
script_module_host& module() { return *host().module; }
script_campaign_host& campaign() { return *host().campaign; }
script_mission_host& mission() { return *host().mission; }
// Keeps only the low 32 bits without checking the range, so callers validate the id before
// narrowing.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }
// Indexes without a bounds check; every caller runs validate_register_id on the id first.
ruv_string& string_register(std::int64_t id) { return g_script_state.string_registers[static_cast<std::size_t>(id)]; }

// --- prices and picks ---

std::int32_t pick_random_other_party(std::int32_t a, std::int32_t b) {
  // Draws ids from a up by random_below(b - a), skipping the party now encountered: a = 10 and b =
  // 13 can give 10, 11 or 12. If every draw hits the encountered party, 0 comes back.
  const std::int32_t encountered = campaign().game_words().encountered_party;
  for (int draw = 0; draw < party_pick_draws; ++draw) {
    const std::int32_t party = a + random_below(b - a);
    if (party != encountered) return party;
  }
  return 0;
}

// The troop's upgrade line: the troop, its first upgrade, that one's first
// upgrade, and so on, whatever the flag (both operations walk the same
// line). The line is cut at the troop count, so upgrades that lead in a
// circle end too.
std::int32_t pick_upgrade_troop(std::int32_t troop, int /*flag*/) {
  // Index 0 holds the troop itself, so the line is never empty and the clamp below always finds an
  // entry.
  std::vector<std::int32_t> line{troop};
  const int troops = module().troop_count();
  for (std::int32_t t = troop; static_cast<int>(line.size()) <= troops;) {
    const std::int64_t next = module().troop_word(t, script_troop_word::upgrade_troop_1);
    // An upgrade of 0, a negative one, or one past the troop count ends the line.
    if (next <= 0 || next >= troops) break;
    t = static_cast<std::int32_t>(next);
    line.push_back(t);
  }
  // n grows with the player's level: level 9 gives n = 4, and level 2 gives n = 1 and so r = 1.
  const int n = module().troop_level(campaign().player_troop()) / 3 + 1;
  const int r = n > 1 ? random_below(n) + 1 : 1;
  // r is capped at the last entry. A troop with one upgrade gives the line [troop, upgrade], so
  // any r picks the upgrade; a troop with none has a one-entry line and gets itself back.
  return line[static_cast<std::size_t>(std::min<int>(r, static_cast<int>(line.size()) - 1))];
}

// A random item kind of one of the types that merchants sell. A kind of the
// types drawn is accepted with a chance of (player's level x 30 + 200) in
// (its value + 200), armour adding 10 for each point of its head, body and
// leg armour: dearer and stronger kinds come less often, the less so the
// higher the player's level.
std::int32_t pick_random_item_of_types(int a, int b, int c, int d) {
  const int kinds = module().item_kind_count();
  // With no item kinds at all, -1 comes back without a draw.
  if (kinds <= 0) return -1;
  const std::int64_t level = module().troop_level(campaign().player_troop());
  // Level 10 gives 500 and level 0 gives 200.
  const std::int64_t accepted_below = level * 30 + 200;
  for (int draw = 0; draw < item_pick_draws; ++draw) {
    const int kind = random_below(kinds);
    const std::uint32_t flags = module().item_kind_flags(kind);
    const int type = static_cast<int>(flags & item_flag::type_mask);
    // Kinds whose type is none of the four are drawn again. The pickers pass -1 for unused slots.
    if (type != a && type != b && type != c && type != d) continue;
    if (!(flags & item_flag::merchandise) || (flags & item_flag::unique)) continue;
    // A negative value counts as 0, so every weight is at least 200.
    std::int64_t weight = std::int64_t{std::max(0, module().item_kind_value(kind))} + 200;
    if (type >= armour_type_first && type <= armour_type_last) weight += armour_weight * module().item_kind_armour(kind);
    // The weight is held to the draw's 32-bit bound: a file's value near
    // the limit, with armour on top, must not wrap round to a small one.
    const int drawn_below = static_cast<int>(std::min<std::int64_t>(weight, std::numeric_limits<int>::max()));
    // Value 300 and no armour weigh 500; at level 10 every draw falls below 500, so the kind is
    // always taken, while at level 0 the chance is 200 in 500. Armour of 30 on a kind of value 100
    // weighs 100 + 200 + 300 = 600.
    if (random_below(drawn_below) < accepted_below) return kind;
  }
  // When every draw is rejected the pick fails with -1.
  return -1;
}

void item_price(operation_call& c) {
  if (!validate_item_kind_id(c.value[1])) return;
  // The price is the item kind's value as the module holds it.
  c.store(module().item_kind_value(low32(c.value[1])));
}

void join_cost(operation_call& c) {
  if (!validate_troop_id(c.value[1])) return;
  c.store(get_troop_join_cost(low32(c.value[1])));
}

void partner_quest(operation_call& c) {
  const std::int32_t partner = g_conversation.partner_troop;
  std::int32_t found = -1;
  // Quests are scanned from the highest id down, and the first started, repeatable quest given by
  // the conversation partner wins; -1 is stored if none matches.
  for (int q = module().quest_count() - 1; q >= 0 && found < 0; --q) {
    if ((module().quest_status(q) & quest_status_bit::started) && (module().quest_flags(q) & quest_flag::repeatable) &&
        module().quest_giver(q) == partner)
      found = q;
  }
  c.store(found);
}

void random_quest(operation_call& c) {
  const std::int32_t first = low32(c.value[1]);
  const std::int32_t end = low32(c.value[2]);
  const int quests = module().quest_count();
  std::int32_t picked = -1;
  for (int draw = 0; draw < quest_pick_draws && picked < 0; ++draw) {
    // Ids are drawn from p1 up to p2. An id outside the quest table is skipped rather than treated
    // as an error, and a pick must be repeatable and not yet started.
    const std::int32_t q = first + random_below(end - first);
    if (q >= 0 && q < quests && (module().quest_flags(q) & quest_flag::repeatable) &&
        !(module().quest_status(q) & quest_status_bit::started))
      picked = q;
  }
  c.store(picked);
}

template <int flag>
void upgrade_pick(operation_call& c) {
  if (!validate_troop_id(c.value[1])) return;
  // Both opcodes reach here; the flag changes nothing in the pick.
  c.store(pick_upgrade_troop(low32(c.value[1]), flag));
}

void random_other_party(operation_call& c) { c.store(pick_random_other_party(low32(c.value[1]), low32(c.value[2]))); }

void two_random_other_parties(operation_call& c) {
  // The range comes from p0 and p1, and the results go straight into registers 0 and 1 instead of
  // through store.
  const std::int32_t a = low32(c.value[0]);
  const std::int32_t b = low32(c.value[1]);
  const std::int32_t first = pick_random_other_party(a, b);
  std::int32_t second = first;
  // The second party is drawn again until it differs from the first; if the range holds one usable
  // party, both registers end up with the same id.
  for (int draw = 0; draw < party_pick_draws && second == first; ++draw) second = pick_random_other_party(a, b);
  g_script_state.registers[0] = first;
  g_script_state.registers[1] = second;
}

template <int a, int b, int c_, int d>
void random_item(operation_call& c) {
  // Each instance passes its fixed type list, with -1 in the slots it does not use.
  c.store(pick_random_item_of_types(a, b, c_, d));
}

// Quest words 1 to 3. Every quest id is checked: reading a quest that does
// not exist would read past the quest table.
template <int word>
void quest_word(operation_call& c) {
  if (!validate_quest_id(c.value[1])) return;
  c.store(module().quest_word(low32(c.value[1]), word));
}

// --- the game's words and time ---

void query_word_3(operation_call& c) { c.store(campaign().game_words().query_word_3); }
// Stores the game word read just like query_word_3 above.
void query_word_4(operation_call& c) { c.store(campaign().game_words().query_word_4); }
void hour_of_day(operation_call& c) { c.store(campaign().current_hour()); }
void is_night(operation_call& c) {
  const int hour = campaign().current_hour();
  // Sets the condition result instead of storing a value: hours 20 to 23 and 0 to 3 are night, so
  // hour 4 is day.
  c.result = hour < 4 || hour >= 20;
}

// --- parties and templates ---

void party_distance(operation_call& c) {
  // Distance is measured on the map's x and y only and rounded with round_half_down: parties at
  // (0, 0) and (3, 4) are 5 apart.
  if (!validate_party_id(c.value[1]) || !validate_party_id(c.value[2])) return;
  const vec3 a = campaign().party_map_position(low32(c.value[1]));
  const vec3 b = campaign().party_map_position(low32(c.value[2]));
  c.store(round_half_down(std::hypot(a.x - b.x, a.y - b.y)));
}

template <int word>
void party_word(operation_call& c) {
  if (!validate_party_id(c.value[1])) return;
  c.store(campaign().party_word(low32(c.value[1]), word));
}

void party_target_point(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_party_id(c.value[1])) return;
  const vec3 point = campaign().party_target_point(low32(c.value[1]));
  // The target point becomes the origin of an identity frame, replacing the whole register, not
  // only its x and y.
  frame f = frame::identity();
  f.origin.x = point.x;
  f.origin.y = point.y;
  g_script_state.position_registers[static_cast<std::size_t>(c.value[0])] = f;
}

template <int word>
void template_word(operation_call& c) {
  // An unknown template stores 0, where most checks in this file leave the destination as it was.
  if (!validate_party_template_id(c.value[1])) {
    c.store(0);
    return;
  }
  c.store(module().party_template_word(low32(c.value[1]), word));
}

// The active parties made from a template, in pool order.
std::vector<std::int32_t> parties_of_template(std::int32_t party_template) {
  std::vector<std::int32_t> out;
  const int end = campaign().party_end_id();
  // Walks the active parties by next_active_party until the end id, so inactive pool slots are
  // never counted.
  for (int p = campaign().first_active_party(); p < end; p = campaign().next_active_party(p)) {
    if (campaign().party_template_of(p) == party_template) out.push_back(p);
  }
  return out;
}

void count_template_parties(operation_call& c) {
  if (!validate_party_template_id(c.value[1])) return;
  c.store(static_cast<std::int64_t>(parties_of_template(low32(c.value[1])).size()));
}

void random_template_party(operation_call& c) {
  if (!validate_party_template_id(c.value[1])) return;
  const std::vector<std::int32_t> parties = parties_of_template(low32(c.value[1]));
  // No party from the template stores -1 and also fails the operation as a condition.
  if (parties.empty()) {
    c.store(-1);
    c.result = false;
    return;
  }
  // Each party of the template has the same chance.
  c.store(parties[static_cast<std::size_t>(random_below(static_cast<std::int32_t>(parties.size())))]);
}

// --- string registers ---

void clear_register(operation_call& c) {
  if (!validate_register_id(c.value[0])) return;
  string_register(c.value[0]).clear();
}

void format_string(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_string_id(c.value[1], c.tag[1])) return;
  string_register(c.value[0]) = format_text(get_string_by_reference(c.value[1], c.tag[1]));
}

void format_register(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_register_id(c.value[1])) return;
  // p0 and p1 may name the same register; p1 is read and formatted before p0 is assigned.
  string_register(c.value[0]) = format_text(string_register(c.value[1]));
}

// Names by id into register p0 after both are checked; plural when the count
// (p2) asks for it: 0 the name, 1 the plural, 2 by count.
enum class number_form { singular, plural, by_count };

template <number_form form>
void troop_name(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_troop_id(c.value[1])) return;
  // By count, p2 of 2 or more gives the plural, so 0 and 1 both give the name: 1 sword, 0 sword, 3
  // swords.
  const bool plural = form == number_form::plural || (form == number_form::by_count && c.value[2] >= 2);
  const int troop = low32(c.value[1]);
  string_register(c.value[0]) = plural ? module().troop_plural_name(troop) : module().troop_name(troop);
}

template <number_form form>
void item_name(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_item_kind_id(c.value[1])) return;
  const bool plural = form == number_form::plural || (form == number_form::by_count && c.value[2] >= 2);
  const int kind = low32(c.value[1]);
  string_register(c.value[0]) = plural ? module().item_kind_plural_name(kind) : module().item_kind_name(kind);
}

void party_name(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_party_id(c.value[1])) return;
  string_register(c.value[0]) = campaign().party_display_name(low32(c.value[1]));
}

void agent_name(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_agent_id(c.value[1])) return;
  const int agent = low32(c.value[1]);
  // An agent with a troop gets the troop's name, a mount gets its horse item's name, and with
  // neither the register keeps what it held.
  const int troop = mission().agent_troop(agent);
  if (troop >= 0) {
    string_register(c.value[0]) = module().troop_name(troop);
    return;
  }
  const int horse = mission().agent_horse_item(agent);
  if (horse >= 0) string_register(c.value[0]) = module().item_kind_name(horse);
}

void faction_name(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_faction_id(c.value[1])) return;
  string_register(c.value[0]) = module().faction_name(low32(c.value[1]));
}

// The quest's name as shown: its translation, else its own name.
ruv_string quest_name(int quest) {
  const script_quest_texts texts = module().quest_texts(quest);
  // An empty translation falls back to the quest's own name.
  return texts.translated_name.empty() ? texts.name : texts.translated_name;
}

void quest_name_text(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_quest_id(c.value[1])) return;
  string_register(c.value[0]) = format_text(quest_name(low32(c.value[1])));
}

void date_text(operation_call& c) {
  if (!validate_register_id(c.value[0])) return;
  const std::int32_t hours = low32(c.value[1]);
  // Cleared first so that a hook writing nothing leaves an empty register rather than an earlier
  // result. The hook gets hours / 6 and the hours: 30 hours pass 5 and 30.
  g_script_state.result_string.clear();
  call_game_script(game_hook_code::game_get_date_text, hours / 6, hours);
  string_register(c.value[0]) = g_script_state.result_string;
}

// "<tag=id>name</>": a name the player can click.
void set_link_text(std::int64_t target, const char* format, std::int32_t id, const ruv_string& name) {
  // The first snprintf, on a null buffer, only measures; n excludes the terminator, so the buffer
  // holds n + 1 and the string takes the n characters: troop 5 named Guard gives
  // "<trp=5>Guard</>".
  const int n = std::snprintf(nullptr, 0, format, id, name.c_str());
  std::vector<char> text(static_cast<std::size_t>(n) + 1);
  std::snprintf(text.data(), text.size(), format, id, name.c_str());
  string_register(target) = ruv_string(std::string_view(text.data(), static_cast<std::size_t>(n)));
}

void troop_link(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_troop_id(c.value[1])) return;
  set_link_text(c.value[0], "<trp=%d>%s</>", low32(c.value[1]), module().troop_name(low32(c.value[1])));
}

void party_link(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_party_id(c.value[1])) return;
  set_link_text(c.value[0], "<p=%d>%s</>", low32(c.value[1]), campaign().party_display_name(low32(c.value[1])));
}

void faction_link(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_faction_id(c.value[1])) return;
  set_link_text(c.value[0], "<fac=%d>%s</>", low32(c.value[1]), module().faction_name(low32(c.value[1])));
}

void quest_link(operation_call& c) {
  if (!validate_register_id(c.value[0]) || !validate_quest_id(c.value[1])) return;
  // Quest links use the same shown name as quest_name_text, translation first.
  set_link_text(c.value[0], "<qst=%d>%s</>", low32(c.value[1]), quest_name(low32(c.value[1])));
}

// --- the mission's statistics ---

void highest_team_with_members(operation_call& c) {
  std::int32_t team = -1;
  // Teams are scanned from 7 down and the first with a member wins; -1 means every team is empty.
  for (int t = team_count - 1; t >= 0 && team < 0; --t) {
    if (mission().team_member_count(t) >= 1) team = t;
  }
  c.store(team);
}

template <int timer>
void timer_seconds(operation_call& c) {
  static_assert(timer < script_timer_count);
  // The timer's seconds are rounded with round_half_down before storing.
  c.store(round_half_down(mission().script_timer_seconds(timer)));
}

template <int timer>
void restart_timer(operation_call&) {
  mission().restart_script_timer(timer);
}

template <int side>
void side_strength_of(operation_call& c) {
  c.store(get_side_strength(side));
}

// Stores 0 whatever the mission holds.
void no_strength(operation_call& c) { c.store(0); }

// The player's side (which_side 0) or the other side (1) by the mission's
// player-side word, else by the meta mission's battle flag.
template <int which_side>
void player_side_strength(operation_call& c) {
  const int side_word = mission().player_side_word();
  int side;
  // A player-side word of 0 or 1 is used as it is; any other value falls back to the battle flag,
  // 0 giving side 1 and anything else side 0.
  if (side_word == 1 || side_word == 0) {
    side = side_word;
  } else {
    side = mission().battle_flag_word() == 0 ? 1 : 0;
  }
  // For which_side 1 the other side is 1 - side, so sides 0 and 1 swap.
  c.store(get_side_strength(which_side == 0 ? side : 1 - side));
}

void team_strength(operation_call& c) {
  const std::int64_t team = c.value[1];
  // A team outside 0 to 7 stores 0 rather than failing.
  c.store(team >= 0 && team < team_count ? get_side_strength(static_cast<int>(team)) : 0);
}

}  // namespace

std::int32_t get_side_strength(int team) {
  script_mission_host& m = mission();
  std::int64_t sum = 0;
  for (int u = 0; u < team_count; ++u) {
    // Member counts are summed over every team whose relation to the given team is positive.
    if (m.team_relation(team, u) > 0) sum += m.team_member_count(u);
  }
  if (sum == 0) return 0;
  const int player = m.player_agent();
  // No members, no player agent, or a player with no team all give 0 before any factor is read.
  if (player < 0) return 0;
  const int player_team = m.agent_team(player);
  if (player_team < 0) return 0;
  const int relation = m.team_relation(player_team, team);
  const int word = m.strength_word();
  // The strength word takes the sign of the player team's relation to this team, and a neutral
  // relation gives 0.
  const int signed_word = relation > 0 ? word : relation < 0 ? -word : 0;
  const float factor = m.strength_factor(signed_word);
  // A factor that is not positive would give no strength or an endless one:
  // the count stands alone then.
  const float strength = factor > 0.0f ? static_cast<float>(sum) / factor : static_cast<float>(sum);
  // Any side that gets this far counts at least 1: 12 members with factor 4 give 3, and 1 member
  // with factor 4 gives 0.25, which rounds down to 0 and is lifted to 1.
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, round_half_down(strength)));
}

// Timer, strength and template opcodes share one handler template each, told apart only by the
// number fixed at registration.
void register_query_operations() {
  register_operation(opcode::item_price, item_price);
  register_operation(opcode::join_cost, join_cost);
  register_operation(opcode::partner_quest, partner_quest);
  register_operation(opcode::random_quest, random_quest);
  register_operation(opcode::random_upgrade_troop, upgrade_pick<0>);
  register_operation(opcode::random_upgrade_troop_2, upgrade_pick<1>);
  register_operation(opcode::random_other_party, random_other_party);
  register_operation(opcode::two_random_other_parties, two_random_other_parties);
  register_operation(opcode::random_item_of_type_1, random_item<1, -1, -1, -1>);
  register_operation(opcode::random_item_of_types_2_to_4, random_item<2, 3, 4, -1>);
  register_operation(opcode::random_item_of_types_12_to_14, random_item<12, 13, 14, -1>);
  register_operation(opcode::quest_word_3, quest_word<3>);
  register_operation(opcode::quest_word_2, quest_word<2>);
  register_operation(opcode::quest_word_1, quest_word<1>);
  register_operation(opcode::store_game_word_3, query_word_3);
  register_operation(opcode::hour_of_day, hour_of_day);
  register_operation(opcode::store_game_word_4, query_word_4);
  register_operation(opcode::is_night, is_night);
  register_operation(opcode::party_distance, party_distance);
  register_operation(opcode::party_word_1, party_word<1>);
  register_operation(opcode::party_word_2, party_word<2>);
  register_operation(opcode::party_target_point, party_target_point);
  register_operation(opcode::party_word_4, party_word<4>);
  register_operation(opcode::party_word_5, party_word<5>);
  register_operation(opcode::party_template_word_1, template_word<1>);
  register_operation(opcode::party_template_word_2, template_word<2>);
  register_operation(opcode::party_template_word_3, template_word<3>);
  register_operation(opcode::count_template_parties, count_template_parties);
  register_operation(opcode::random_template_party, random_template_party);
  register_operation(opcode::clear_string_register, clear_register);
  register_operation(opcode::format_string, format_string);
  register_operation(opcode::format_string_register, format_register);
  register_operation(opcode::troop_name_singular, troop_name<number_form::singular>);
  register_operation(opcode::troop_name_plural, troop_name<number_form::plural>);
  register_operation(opcode::troop_name_by_count, troop_name<number_form::by_count>);
  register_operation(opcode::item_name_singular, item_name<number_form::singular>);
  register_operation(opcode::item_name_plural, item_name<number_form::plural>);
  register_operation(opcode::item_name_by_count, item_name<number_form::by_count>);
  register_operation(opcode::party_name, party_name);
  register_operation(opcode::agent_name, agent_name);
  register_operation(opcode::faction_name, faction_name);
  register_operation(opcode::quest_name, quest_name_text);
  register_operation(opcode::date_text, date_text);
  register_operation(opcode::troop_link, troop_link);
  register_operation(opcode::party_link, party_link);
  register_operation(opcode::faction_link, faction_link);
  register_operation(opcode::quest_link, quest_link);
  register_operation(opcode::highest_team_with_members, highest_team_with_members);
  register_operation(opcode::timer_0_seconds, timer_seconds<0>);
  register_operation(opcode::timer_1_seconds, timer_seconds<1>);
  register_operation(opcode::timer_2_seconds, timer_seconds<2>);
  register_operation(opcode::restart_timer_0, restart_timer<0>);
  register_operation(opcode::restart_timer_1, restart_timer<1>);
  register_operation(opcode::restart_timer_2, restart_timer<2>);
  register_operation(opcode::side_strength_1, side_strength_of<1>);
  register_operation(opcode::side_strength_0, side_strength_of<0>);
  register_operation(opcode::no_strength, no_strength);
  register_operation(opcode::player_side_strength, player_side_strength<0>);
  register_operation(opcode::enemy_side_strength, player_side_strength<1>);
  register_operation(opcode::team_strength, team_strength);
}

}  // namespace hm
