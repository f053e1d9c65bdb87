/*
 * Keeps a party's troop stacks and what is counted from them. When troops are added, a stack of
 * the same troop and prisoner state is found or a new one appended, and a new member stack is
 * moved in front of the prisoner stacks. The player's seed rows move with the stacks whenever
 * stacks are moved or removed. Counts are summed in 64 bits and saturated back to 32. Limits and
 * skills come from the leader in the first stack, with game script hooks able to set the limits.
 * Regular troops pool experience until their level's threshold marks men ready to upgrade, and
 * reset returns every field to its start, drawing a fresh track spacing and wander offset.
 */
#include "campaign/party/party.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/random.h"
#include "module/base/module_settings.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {

// Experience a regular troop must pool, by level, before it is ready to be
// upgraded (divided by about 167 and raised by 30).
constexpr std::int64_t upgrade_experience[61] = {
    1360,      2296,      3426,      4768,      6345,      8179,      10297,     13010,     16161,     19806,
    24007,     28832,     34362,     40682,     47892,     56103,     65441,     77233,     90809,     106425,
    124371,    144981,    168636,    195769,    226879,    262533,    303381,    350164,    412091,    484440,
    568947,    667638,    782877,    917424,    1074494,   1257843,   1471851,   1721626,   2070551,   2489361,
    2992033,   3595340,   4319408,   5188389,   6231267,   7482821,   8984785,   11236531,  14051314,  17569892,
    21968215,  27466219,  34338823,  42929679,  53668349,  67091786,  83871183,  160204600, 320304600, 644046000,
    2050460000};

}  // namespace

// Any other value, negative ones included, is false.
bool behaviour_targets_party(std::int32_t behaviour) {
  switch (behaviour) {
    case 1: case 3: case 4: case 5: case 10: case 11:
      return true;
    default:
      return false;
  }
}

// Level 0: 1360 x 0.006 + 30 = 38.16, truncated to 38. A level of 70 is clamped to index 60 and a
// negative level to index 0.
int upgrade_threshold(int level) {
  // Levels run to 63 while the table stops at 60: the top levels share the
  // last entry.
  const int index = std::clamp(level, 0, 60);
  return static_cast<int>(static_cast<double>(upgrade_experience[index]) * 0.006 + 30.0);
}

party::party()
    : ai_timer(clock_campaign),
      steering_timer(clock_campaign),
      path_timer(clock_campaign),
      sound_timer(clock_real_time),
      wander_timer(clock_campaign),
      spawn_timer(clock_campaign),
      attack_delay_timer(clock_campaign) {
  // The start is set one unit earlier, so from creation the spawn timer reads as one unit already
  // elapsed.
  spawn_timer.start_ticks -= ticks_per_unit;
  reset();
}

void party::reset() {
  position = vec3();
  move_direction[0] = 1.0f;
  move_direction[1] = 0.0f;
  heading_bias[0] = 0.1f;
  heading_bias[1] = 0.0f;
  radius = 0.15f;
  visibility = -1000.0f;
  faction = -1;
  personality = 0;
  morale = 0.5f;
  hunger = 0.0f;
  speed_float = 0.0f;
  map_event = -1;
  template_index = 0;
  icon_float = 1.0f;
  flags = 0;
  flags2 = 0;
  // The stack vector keeps party_stack_reserve empty entries while stack_count says none is in
  // use.
  stacks.assign(party_stack_reserve, troop_stack{});
  stack_count = 0;
  base_speed = 0.0f;
  speed_multiplier = 1.0f;
  changed = 1;
  label_dirty = 1;
  attached_to = -1;
  joined = 0;
  // Swapping with an empty vector frees the memory as well as the entries, which clear() would
  // keep.
  std::vector<std::int32_t>().swap(attached_parties);
  std::vector<std::int32_t>().swap(second_ids);
  scripted_behaviour = 0;
  scripted_target = 0;
  current_behaviour = 0;
  current_target = 0;
  behaviour_word = 0;
  home_pull = 10.0f;
  ai_score_factor = 1.0f;
  terrain = 0;
  movement_mode = 0;
  script_data = script_record_data{};
  behaviour_value = 0.0f;
  particle_systems.clear();
  map_face = -1;
  step_face = face_memo{};
  waypoint[0] = waypoint[1] = 0.0f;
  target_point[0] = target_point[1] = 0.0f;
  target_face = -1;
  target_party = -1;
  // No target seen yet: far from any map, so the first accompanying move
  // plans its way.
  last_known_target[0] = -100000.0f;
  last_known_target[1] = -1000000.0f;
  last_track_position = vec3();
  repath_patience = 5.0f;
  path_faces.clear();
  path_points.clear();
  path_index = 0;
  path_valid = 0;
  replan = 0;
  blocked = 0;
  path_goal_face = -1;
  path_goal[0] = path_goal[1] = 0.0f;
  moving = 0;
  const float u1 = random_unit_float();
  const float u2 = random_unit_float();
  // Two draws summed: for draws of 0 to 1 the distance lies between 0.5 and 1.9, most often near
  // 1.2.
  next_track_distance = 0.5f + 0.7f * (u1 + u2);
  const float u3 = random_unit_float();
  const float u4 = random_unit_float();
  // Each component runs from -1 to 1 for draws of 0 to 1.
  wander_offset[0] = 2.0f * u3 - 1.0f;
  wander_offset[1] = 2.0f * u4 - 1.0f;
}

void party::stand_at(const vec3& at, int face, int face_terrain) {
  position = at;
  map_face = face;
  terrain = face_terrain;
  // The waypoint and the last known target both move to the new spot, so nothing from the old
  // place is still aimed at.
  waypoint[0] = last_known_target[0] = at.x;
  waypoint[1] = last_known_target[1] = at.y;
  // No goal yet: the next target it is given is planned for, even one on the
  // face its old path led to.
  path_goal_face = -1;
  repath_patience = 5.0f;
  // Its next track starts here; from its old place it would draw a stretch
  // across the map it never walked.
  last_track_position = at;
}

// --- counting ---------------------------------------------------------------------------

std::int32_t party::count_members() const {
  // Stops at the first prisoner stack: the members are counted only while they stay in front of
  // the prisoners.
  std::int64_t total = 0;
  for (int i = 0; i < stack_count && !stacks[i].is_prisoners(); ++i) total += stacks[i].count;
  return saturate_count(total);
}

// The index of the first prisoner stack, which is why count_prisoner_stacks can subtract it from
// the total.
std::int32_t party::count_member_stacks() const {
  int i = 0;
  while (i < stack_count && !stacks[i].is_prisoners()) ++i;
  return i;
}

std::int32_t party::count_prisoners() const {
  std::int64_t total = 0;
  for (int i = 0; i < stack_count; ++i) {
    if (stacks[i].is_prisoners()) total += stacks[i].count;
  }
  return saturate_count(total);
}

std::int32_t party::count_prisoner_stacks() const { return stack_count - count_member_stacks(); }

// Adds up every stack of the troop in that prisoner state, since more than one stack may hold the
// same troop.
std::int32_t party::count_troop(int troop, bool prisoners) const {
  std::int64_t total = 0;
  for (int i = 0; i < stack_count; ++i) {
    if (stacks[i].troop == troop && stacks[i].is_prisoners() == prisoners) total += stacks[i].count;
  }
  return saturate_count(total);
}

// Each bit of the mask excludes a whole stack. kind_not_leader only drops stack 0 when a hero
// leads it. kind_able_only subtracts the wounded of regulars only. A stack of 10 regulars with 3
// wounded gives 7, and a count below its wounded gives 0.
std::int32_t party::count_stack_members_of_kind(const campaign_troops& game, int stack, int kind_mask) const {
  if (stack < 0 || stack >= stack_count) return 0;
  const troop_stack& s = stacks[stack];
  const bool hero = game.is_hero(s.troop);
  if ((kind_mask & kind_not_player) && s.troop == game.player_troop) return 0;
  if ((kind_mask & kind_not_leader) && stack == 0 && hero) return 0;
  if ((kind_mask & kind_not_hero) && hero) return 0;
  if ((kind_mask & kind_not_wounded_hero) && hero && game.is_hero_wounded(s.troop)) return 0;
  if ((kind_mask & kind_not_regular) && !hero) return 0;
  if ((kind_mask & kind_not_prisoner) && s.is_prisoners()) return 0;
  std::int64_t n = s.count;
  if ((kind_mask & kind_able_only) && !hero) n -= s.wounded;
  return saturate_count(std::max<std::int64_t>(n, 0));
}

std::int32_t party::count_members_of_kind(const campaign_troops& game, int kind_mask) const {
  std::int64_t total = 0;
  for (int i = 0; i < stack_count; ++i) total += count_stack_members_of_kind(game, i, kind_mask);
  return saturate_count(total);
}

// Finds the stack holding the n-th counted member. With filtered counts of 4, 0 and 6, n = 5
// becomes 1 after stack 0, passes the empty stack 1 and lands in stack 2. An n past the total
// gives -1.
int party::find_stack_of_member(const campaign_troops& game, int n, int kind_mask) const {
  if (n < 0) return -1;
  for (int i = 0; i < stack_count; ++i) {
    const std::int32_t in_stack = count_stack_members_of_kind(game, i, kind_mask);
    if (n < in_stack) return i;
    n -= in_stack;
  }
  return -1;
}

// --- adding and removing ------------------------------------------------------------

int party::find_stack_for_troop(const campaign_troops& game, int troop, std::uint32_t stack_flags,
                                bool check_limits) const {
  // With the limits flag, the room is checked for at least one troop against the member or
  // prisoner limit, not for the whole number to be added.
  const bool prisoners = (stack_flags & stack_flag_prisoners) != 0;
  if ((flags & party_flag_limits) && check_limits) {
    const int room = prisoners ? get_prisoner_limit(game) - count_prisoners()
                               : get_companion_limit(game) - count_members();
    if (room < 1) return -1;
  }
  int found = -1;
  // Keeps the last matching stack. When none matches, the next free index is returned while the
  // party has room for one more stack.
  for (int i = 0; i < stack_count; ++i) {
    if (stacks[i].troop == troop && stacks[i].is_prisoners() == prisoners) found = i;
  }
  if (found >= 0) return found;
  return stack_count < party_max_stacks ? stack_count : -1;
}

int party::add_troop_stack(campaign_troops& game, int troop, int count, std::uint32_t stack_flags, int wounded,
                           bool ignore_limits) {
  // A count of 0 changes nothing and returns 0. A negative count or an invalid troop gives -1
  // before anything is marked changed.
  if (count == 0) return 0;
  if (count < 0 || !game.is_valid_troop(troop)) return -1;
  int index = find_stack_for_troop(game, troop, stack_flags, !ignore_limits);
  // A refused add still marks the party changed.
  if (index < 0) {
    mark_changed();
    return -1;
  }
  if (index < stack_count) {
    // An existing stack keeps its flags and only grows; both sums saturate.
    stacks[index].count = saturate_count(std::int64_t{stacks[index].count} + count);
    stacks[index].wounded = saturate_count(std::int64_t{stacks[index].wounded} + wounded);
  } else {
    reserve_stacks(stack_count + 1);
    troop_stack& s = stacks[index];
    s = troop_stack{};
    s.troop = troop;
    s.count = count;
    s.wounded = wounded;
    s.flags = stack_flags;
    ++stack_count;
    // The stack's final place, not the one it was appended at: that index
    // names a prisoner stack once the new stack has moved.
    if (!s.is_prisoners()) index = move_stack_before_prisoners(index, game.seeds_for(id));
  }
  mark_changed();
  return index;
}

// Bubbles a member stack back past the prisoner stacks before it. With stacks M, P, P, M at index
// 3, two swaps give M, M, P, P, and the result is 1. Prisoner stacks are left where they are.
int party::move_stack_before_prisoners(int stack, member_seed_table* seeds) {
  if (stack >= 0 && stack < stack_count && !stacks[stack].is_prisoners()) {
    while (stack >= 1 && stacks[stack - 1].is_prisoners()) {
      std::swap(stacks[stack], stacks[stack - 1]);
      // A prisoner moved back keeps the faces of its men.
      if (seeds != nullptr && stack < 32) std::swap((*seeds)[stack], (*seeds)[stack - 1]);
      --stack;
    }
  }
  mark_changed();
  return stack;
}

// Shifts later stacks up one place, blanks the freed last entry and returns a copy of the removed
// stack; an index out of range returns an empty stack and changes nothing.
troop_stack party::remove_stack(int stack, member_seed_table* seeds) {
  if (stack < 0 || stack >= stack_count) return troop_stack{};
  const troop_stack removed = stacks[stack];
  for (int i = stack; i + 1 < stack_count; ++i) stacks[i] = stacks[i + 1];
  stacks[stack_count - 1] = troop_stack{};
  --stack_count;
  reserve_stacks(stack_count);
  mark_changed();
  if (seeds != nullptr && stack < 32) {
    // Rows after the removed stack move up one, up to row 31. Removing stack 2 of 5 leaves 4
    // stacks, and rows 3 and 4 are copied to rows 2 and 3.
    const int last = std::min(31, static_cast<int>(stack_count));
    for (int j = stack + 1; j <= last; ++j) std::copy(std::begin((*seeds)[j]), std::end((*seeds)[j]), (*seeds)[j - 1]);
  }
  return removed;
}

// Count 10 with 4 wounded, taking 3: wounded first leaves 7 with 1 wounded; otherwise the healthy
// go and 4 stay wounded. Returns true only when the count falls to 0 or below and the stack is
// removed.
bool party::remove_troops_from_stack(int stack, int n, member_seed_table* seeds, bool take_wounded_first) {
  if (stack < 0 || stack >= stack_count) return false;
  troop_stack& s = stacks[stack];
  s.count -= n;
  if (take_wounded_first) {
    s.wounded = std::max(s.wounded - n, 0);
  } else {
    s.wounded = std::min(s.wounded, s.count);
  }
  // No more men can stay ready to upgrade than remain.
  s.ready_to_upgrade = std::min(s.ready_to_upgrade, s.count);
  if (s.count > 0) {
    mark_changed();
    return false;
  }
  remove_stack(stack, seeds);
  return true;
}

// The vector never shrinks below party_stack_reserve entries; above that it is cut or grown to
// exactly n.
void party::reserve_stacks(int n) { stacks.resize(static_cast<std::size_t>(std::max(n, party_stack_reserve))); }

void party::set_stack_count(int n) {
  n = std::clamp(n, 0, party_max_stacks);
  reserve_stacks(n);
  stack_count = n;
}

// A count below 1 becomes 0 but its stack stays. Only regulars have their wounded capped, since
// the shown code tracks a hero's wounds by health. Always returns true.
bool party::clamp_stack_counts(const campaign_troops& game) {
  for (int i = 0; i < stack_count; ++i) {
    troop_stack& s = stacks[i];
    if (s.count < 1) s.count = 0;
    if (!game.is_hero(s.troop)) s.wounded = std::min(s.wounded, s.count);
  }
  return true;
}

void party::reset_stack_mission_counters() {
  for (int i = 0; i < stack_count; ++i) stacks[i].mission_counter = 0;
}

// Unlike add_troop_stack, no party limit is checked and the first matching stack is used. New
// stacks start with no wounded.
int party::add_troops(campaign_troops& game, int troop, int n, std::uint32_t stack_flags) {
  if (n == 0) return 0;
  if (n < 0 || !game.is_valid_troop(troop)) return -1;
  const bool prisoners = (stack_flags & stack_flag_prisoners) != 0;
  int of_kind = 0;
  int last_regular = -1;
  for (int i = 0; i < stack_count; ++i) {
    if (stacks[i].is_prisoners() != prisoners) continue;
    if (stacks[i].troop == troop) {
      // Troops of a troop the party already has join its stack.
      stacks[i].count = saturate_count(std::int64_t{stacks[i].count} + n);
      mark_changed();
      return i;
    }
    ++of_kind;
    if (!game.is_hero(stacks[i].troop)) last_regular = i;
  }
  // Once 32 other stacks share the prisoner state, a regular troop is refused. A hero takes the
  // place of the last regular stack, and is refused when there is none.
  if (of_kind >= 32) {
    if (!game.is_hero(troop) || last_regular < 0) {
      mark_changed();
      return -1;
    }
    remove_stack(last_regular, game.seeds_for(id));
  }
  reserve_stacks(stack_count + 1);
  int index = stack_count;
  troop_stack& s = stacks[index];
  s = troop_stack{};
  s.troop = troop;
  s.count = n;
  s.flags = stack_flags;
  ++stack_count;
  if (!prisoners) index = move_stack_before_prisoners(index, game.seeds_for(id));
  mark_changed();
  return index;
}

// --- limits, skills, experience -----------------------------------------------------------

int party::get_companion_limit(const campaign_troops& game) const {
  // Cleared before the hook, so a hook that reports success without setting a result gives a limit
  // of 0.
  g_script_state.trigger_result = 0;
  if (call_game_script(game_hook_code::game_get_party_companion_limit, id, 0)) {
    return static_cast<int>(g_script_state.trigger_result);
  }
  // An empty party gets the base limit. Otherwise, with a leadership of 4 and settings of 5 per
  // level, a base of 10 and a leader bonus of 2, the limit is 4 x 5 + 10 + 2 = 32.
  if (stack_count < 1) return g_module_settings.base_companion_limit;
  const int leader = stacks[0].troop;
  return game.world.troop_effective_skill_level(leader, skill_leadership) * g_module_settings.skill_leadership_bonus +
         g_module_settings.base_companion_limit + game.world.troop_companion_bonus(leader);
}

int party::get_prisoner_limit(const campaign_troops& game) const {
  g_script_state.trigger_result = 0;
  if (call_game_script(game_hook_code::game_get_party_prisoner_limit, id, 0)) {
    return static_cast<int>(g_script_state.trigger_result);
  }
  // With no leader, no prisoners may be held.
  if (stack_count < 1) return 0;
  return game.world.troop_effective_skill_level(stacks[0].troop, skill_prisoner_management) * g_module_settings.skill_prisoner_management_bonus;
}

// Takes the best skill among unwounded heroes in stacks with no flags set, then adds one for each
// of 2, 5, 8 and 10 the leader's own level reaches. A best of 6 under a leader at 5 gives 8. A
// wounded leader adds nothing.
int party::get_skill_level(const campaign_troops& game, int skill) const {
  int leader_level = 0;
  if (stack_count > 0 && !game.is_hero_wounded(stacks[0].troop)) {
    leader_level = game.world.troop_effective_skill_level(stacks[0].troop, skill);
  }
  int best = 0;
  for (int i = 0; i < stack_count; ++i) {
    const troop_stack& s = stacks[i];
    if (s.flags != 0 || !game.is_hero(s.troop) || game.is_hero_wounded(s.troop)) continue;
    best = std::max(best, game.world.troop_effective_skill_level(s.troop, skill));
  }
  for (int step : {2, 5, 8, 10}) {
    if (leader_level >= step) ++best;
  }
  return best;
}

void party::add_xp_to_stack(campaign_troops& game, int stack, int experience) {
  if (stack < 0 || stack >= stack_count) return;
  troop_stack& s = stacks[stack];
  // Heroes take the experience themselves; their stack's pool stays as it is.
  if (game.is_hero(s.troop)) {
    game.world.add_troop_experience(s.troop, experience);
    return;
  }
  // A troop with no upgrade gains nothing, so its pool does not grow.
  if (game.world.troop_upgrade(s.troop) == 0) return;
  s.experience_pool += static_cast<float>(experience);
  const float threshold = static_cast<float>(upgrade_threshold(game.world.troop_level(s.troop)));
  // A threshold at a time while the pool holds one and a man is left to
  // upgrade, counted at once: a saved pool or count has no bound, and a pool
  // past the float's whole numbers would not fall by a threshold at all.
  if (s.experience_pool >= threshold && s.ready_to_upgrade < s.count) {
    // At level 0 (threshold 38), a pool of 100 in a stack of 5 with none ready gives 2 whole
    // thresholds. Two men become ready and 24 stays in the pool.
    const double whole = std::floor(static_cast<double>(s.experience_pool) / static_cast<double>(threshold));
    const std::int64_t left = std::int64_t{s.count} - s.ready_to_upgrade;
    const std::int64_t n = whole >= static_cast<double>(left) ? left : static_cast<std::int64_t>(whole);
    s.ready_to_upgrade = saturate_count(s.ready_to_upgrade + n);
    s.experience_pool = static_cast<float>(static_cast<double>(s.experience_pool) -
                                           static_cast<double>(n) * static_cast<double>(threshold));
  }
  // Once every man is ready, the pool is emptied so that nothing builds up for men who cannot take
  // it.
  if (s.ready_to_upgrade >= s.count) s.experience_pool = 0.0f;
}

float party::get_visibility_factor(const campaign_troops& game) const {
  // A party inside a map event is always fully visible.
  if (map_event >= 0) return 1.0f;
  std::int64_t weight = 0;
  for (int i = 0; i < stack_count; ++i) {
    const troop_stack& s = stacks[i];
    // The troop's flags read once for both questions: a hero (of a troop
    // that exists) counts three, whatever it rides.
    const std::uint64_t flags = game.world.troop_flags(s.troop);
    if ((flags & troop_flag::hero) != 0 && game.is_valid_troop(s.troop)) {
      weight += 3;
    } else if (flags & troop_flag::mounted) {
      weight += 3 * std::int64_t{s.count};
    } else {
      weight += s.count;
    }
  }
  // 10 on foot and 5 mounted weigh 10 + 15 = 25, giving 0.4 + 0.5 = 0.9. A weight of 30 or more
  // reaches the cap of 1.
  return std::clamp(0.4f + 0.02f * static_cast<float>(weight), 0.0f, 1.0f);
}

}  // namespace hm
