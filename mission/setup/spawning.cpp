/*
 * Counts how many agents a spawn record of the current mission template adds, brings pending
 * agents in through a spawn function the caller supplies, and steps each entry point's spawn frame
 * to where the next agent stands. A count adds to the record's pending total and clears its
 * blocked byte; a reinforcement check takes one from each pending, unblocked record per pass. Both
 * finish by rebuilding every team's two spawn counters from the pending totals and blocked bytes.
 * The records live in the global template table, so a record's state outlasts any single call.
 */
#include "mission/setup/spawning.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/records/mission_template.h"

namespace hm {

namespace {

// rand() mod 15817 scaled into 0 .. 0.8: the 0.6 .. 1.4 spread of a count.
constexpr float count_spread_scale = 5.0578492e-5f;
// Largest height difference allowed between the current spawn origin and the ground under a
// candidate spot.
constexpr float max_ground_step = 2.0f;
// Both ends of the clearance test are raised by this much, so the segment runs above the ground
// rather than along it.
constexpr float sweep_lift = 0.7f;
constexpr int placement_tries = 101;

// Nearest integer, a fraction of exactly one half going down.
int round_half_down(float x) { return static_cast<int>(std::ceil(x - 0.5f)); }

}  // namespace

// Example: strength 0 and option 0 give 1 x 0.833333; strength 30 gives (45 / 15) = 3, clamped to
// 2.5; strength -15 gives 0, clamped to 0.2.
float battle_size_spawn_factor(int strength, float battle_size_option) {
  const float side = std::clamp((static_cast<float>(strength) + 15.0f) / 15.0f, 0.2f, 2.5f);
  return side * (battle_size_option * 2.5f + 0.833333f);
}

mission_template* current_mission_template(mission& m) {
  if (m.template_index < 0 || m.template_index >= static_cast<int>(g_mission_templates.size())) return nullptr;
  return &g_mission_templates[static_cast<std::size_t>(m.template_index)];
}

// The enemy-parties flag wins outright; otherwise mode 0 counts defenders as enemies, mode 1
// attackers, mode 2 lets side_value pick, and any other mode counts none.
bool spawn_record_is_enemy_side(const mission& m, std::uint32_t flags) {
  if ((flags & spawn_flag::enemy_parties) != 0) return true;
  const bool attackers = (flags & spawn_flag::attackers) != 0;
  const bool defenders = (flags & spawn_flag::defenders) != 0;
  switch (m.battle_mode) {
    case 0:
      return defenders;
    case 1:
      return attackers;
    case 2:
      return (attackers && m.side_value == 0) || (defenders && m.side_value == 1);
    default:
      return false;
  }
}

bool spawn_record_draws_enemies(const mission& m, std::uint32_t flags) {
  // Records of scene troops, the player or a stationed troop never draw from the enemy list.
  if ((flags & (spawn_flag::scene_troops | spawn_flag::player_or_stationed)) != 0) return false;
  // Attackers and defenders take their side from the battle mode alone, as
  // the troop choice does, whatever the enemy-parties flag says.
  if ((flags & (spawn_flag::attackers | spawn_flag::defenders)) != 0)
    return spawn_record_is_enemy_side(m, flags & ~spawn_flag::enemy_parties);
  return (flags & spawn_flag::enemy_parties) != 0;
}

int spawn_record_team(const mission& m, std::uint32_t flags) {
  // Bits 12..14 hold the team plus one, so 0 means no team of its own; flags 0x3000 give team 2.
  const int own = static_cast<int>((flags >> 12) & 7) - 1;
  if (own >= 0) return own;
  return spawn_record_draws_enemies(m, flags) ? 1 : 0;
}

void refresh_team_spawn_counters(mission& m) {
  // Counters are zeroed before the template check, so a mission without a valid template ends with
  // every counter at 0.
  for (team& t : m.teams) t.spawn_counters.fill(0);
  const mission_template* t = current_mission_template(m);
  if (t == nullptr) return;
  for (int i = 0; i < t->spawn_record_count(); ++i) {
    const spawn_record& r = t->spawn_records[static_cast<std::size_t>(i)];
    // Records past max_spawn_records have no blocked byte and always count as unblocked.
    const bool blocked = i < max_spawn_records && m.blocked_spawn_records[static_cast<std::size_t>(i)] != 0;
    if (r.pending <= 0 || blocked) continue;
    const auto flags = static_cast<std::uint32_t>(r.spawn_flags);
    team& joined = m.teams[static_cast<std::size_t>(spawn_record_team(m, flags))];
    // The counter's index is the record's source side, not its team: a record with own team bits
    // naming team 0 that draws enemies adds to team 0's [1].
    joined.spawn_counters[spawn_record_draws_enemies(m, flags) ? 1 : 0] += r.pending;
  }
}

int count_spawn_group_agents(mission& m, int record, std::uint32_t count_word, float battle_size_option,
                             int scene_troop_count) {
  mission_template* t = current_mission_template(m);
  if (t == nullptr || record < 0 || record >= t->spawn_record_count()) return 0;
  spawn_record& r = t->spawn_records[static_cast<std::size_t>(record)];

  int n = static_cast<int>(count_word & spawn_count_mask);
  // A count of 0 switches a record off, whatever its flags.
  if (n == 0) return 0;

  const auto flags = static_cast<std::uint32_t>(r.spawn_flags);
  // Precedence: as-given flags first, then exactly one, then scene troops, and only otherwise the
  // battle-size scaling.
  if ((flags & (spawn_flag::player_or_stationed | spawn_flag::count_as_given)) != 0) {
    // As given.
  } else if ((flags & spawn_flag::exactly_one) != 0) {
    n = 1;
  } else if ((flags & spawn_flag::scene_troops) != 0) {
    n = scene_troop_count;
  } else {
    // An enemy record scales by the negated strength, so a strength that grows the player's
    // records shrinks the enemy's. Example: n = 10, strength 0, option 0 gives 8.33, rounded to 8;
    // max keeps at least one agent.
    const int s = spawn_record_is_enemy_side(m, flags) ? -m.strength : m.strength;
    n = std::max(1, round_half_down(static_cast<float>(n) * battle_size_spawn_factor(s, battle_size_option)));
  }

  // The random spread applies after every branch above, as-given counts included; a fraction above
  // one half rounds up, exactly one half rounds down.
  if ((count_word & spawn_count_random) != 0) {
    const float f = static_cast<float>(m.services().random_next() % 15817) * count_spread_scale + 0.6f;
    const float scaled = static_cast<float>(n) * f;
    const float whole = std::floor(scaled);
    n = static_cast<int>(whole) + (scaled - whole > 0.5f ? 1 : 0);
  }

  // Counts accumulate: asking again adds to what is still pending.
  r.pending += n;
  // Clearing the byte lets a record blocked for lack of troops be tried again.
  if (record < max_spawn_records) m.blocked_spawn_records[static_cast<std::size_t>(record)] = 0;
  refresh_team_spawn_counters(m);
  return n;
}

void check_reinforcements(mission& m, const spawn_at_entry_point_fn& spawn_at_entry_point) {
  if (mission_template* t = current_mission_template(m)) {
    // One agent per record per pass interleaves the records; the pass cap limits one check to at
    // most 100 agents from each record.
    for (int pass = 0; pass < max_reinforcement_passes; ++pass) {
      bool spawned_any = false;
      for (int i = 0; i < t->spawn_record_count(); ++i) {
        spawn_record& r = t->spawn_records[static_cast<std::size_t>(i)];
        const bool blocked = i < max_spawn_records && m.blocked_spawn_records[static_cast<std::size_t>(i)] != 0;
        if (r.pending <= 0 || blocked) continue;
        // A failed spawn leaves the pending count as it is, for a later check.
        if (!spawn_at_entry_point(m, i)) continue;
        --r.pending;
        ++r.spawned;
        // Each spawned agent moves its entry's frame on, so the next one stands beside it.
        advance_entry_spawn_position(m, r.entry_point);
        spawned_any = true;
      }
      if (!spawned_any) break;
    }
  }
  // Runs even without a template, which leaves every counter at zero.
  refresh_team_spawn_counters(m);
}

void advance_entry_spawn_position(mission& m, int entry) {
  if (entry < 0 || entry >= mission_entry_point_count) return;
  entry_point& e = m.entry_points[static_cast<std::size_t>(entry)];
  mission_services& s = m.services();
  e.spawn_timer.reset();
  e.ground_face = nullptr;
  ++e.column;

  vec3 step = e.spawn_frame.rot.s;
  // After sixteen columns the frame goes back to the row's first position and steps half an axis
  // length aside and 0.7 back along the forward axis.
  if (e.column >= spawn_row_length) {
    ++e.row;
    e.column = 0;
    e.spawn_frame = e.row_frame;
    step = e.spawn_frame.rot.s * -0.5f - e.spawn_frame.rot.f * 0.7f;
  }

  const vec3 lift(0.0f, 0.0f, sweep_lift);
  // The first try uses the computed step; each failed try replaces it with a random horizontal
  // offset from the same origin.
  for (int attempt = 0; attempt < placement_tries; ++attempt) {
    const vec3 origin = e.spawn_frame.origin;
    vec3 candidate = origin + step;
    float height = 0.0f;
    const bool grounded = s.ground_height(m, candidate, height);
    if (grounded) {
      // The face is recorded whenever ground is found, even when the spot is then rejected.
      if (const face* under = s.ground_face(m, candidate)) e.ground_face = under;
    }
    // A spot is taken only when its ground is within 2.0 of the current height and the raised
    // segment to it is clear; after all 101 tries fail, the origin stays put.
    if (grounded && std::fabs(origin.z - height) < max_ground_step) {
      candidate.z = height;
      if (s.segment_is_clear(m, origin + lift, candidate + lift)) {
        e.spawn_frame.origin = candidate;
        break;
      }
    }
    const float x = (static_cast<float>(s.random_next() % 15817) * random_fraction_scale - 0.5f) * 1.2f;
    const float y = (static_cast<float>(s.random_next() % 15817) * random_fraction_scale - 0.5f) * 1.2f;
    step = vec3(x, y, 0.0f);
  }

  // The entry keeps a ground face to stand on, whatever the search found.
  if (e.ground_face == nullptr) e.ground_face = s.first_ground_face(m);
  // The first position of each row is saved, so the next new row starts from where this row began.
  if (e.column == 0) e.row_frame = e.spawn_frame;
}

void reset_entry_spawn_position(mission& m, int entry) {
  if (entry < 0 || entry >= mission_entry_point_count) return;
  m.entry_points[static_cast<std::size_t>(entry)].reset_spawn_position();
}

}  // namespace hm
