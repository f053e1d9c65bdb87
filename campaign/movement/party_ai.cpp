#include "campaign/movement/party_ai.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/core/memory/prefetch.h"
#include "module/base/module_settings.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {


int courage_of(const party& p) { return static_cast<int>(p.personality & 0xF); }
int aggressiveness_of(const party& p) { return static_cast<int>((p.personality >> 4) & 0xF); }
bool bait_seeking(const party& p) { return (p.personality & 0x100) != 0; }

float speed_of(const party& p) { return p.speed_multiplier * p.base_speed; }

bool on_land(const party& p) { return is_land_terrain(p.terrain); }

// An active party that an attack may aim at.
bool valid_attack_target(const campaign_state& game, std::int32_t id) {
  const party* t = game.find_party(id);
  return t != nullptr && t->attached_to < 0 && (t->flags & party_flags_invisible_to_ai) == 0 &&
         t->current_behaviour != behaviour::arrived;
}

// The first point of up to seven tries that lies on a face linked to the
// party's own and of its kind (water for a ship, land otherwise): that face,
// or -1 for a point that is no good.
int good_steering_face(const travel_context& travel, const party& p, float x, float y) {
  const int face = travel.map.find_face_at(x, y);
  if (face < 0 || !travel.map.faces_are_linked(face, p.map_face)) return -1;
  const int kind = travel.map.faces[static_cast<std::size_t>(face)].terrain;
  return ((p.flags & party_flag_ship) ? is_water_terrain(kind) : is_land_terrain(kind)) ? face : -1;
}

void turn(float& x, float& y, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float nx = x * c - y * s;
  y = x * s + y * c;
  x = nx;
}

}  // namespace

float get_party_relation(const campaign_state& game, const party& a, const party& b) {
  if (a.id == b.id) return 1.0f;
  return game.world.faction_relation(a.faction, b.faction);
}

float get_seeing_range(const travel_context& travel, const party& p) {
  const float skill = static_cast<float>(p.get_skill_level(travel.game, skill_spotting));
  float range = (1.0f + 0.1f * skill) * g_module_settings.seeing_range_multiplier;
  if (travel.night) range *= 0.5f;
  return range;
}

namespace {

// Whether p, with this seeing range, sees q (an active party): module code
// has the last word on a party in range.
bool party_sees(const campaign_state& game, const party& p, const party& q, float range, bool resting) {
  // The distance first: most parties a look reads stand out of range, and
  // the tests below ask nothing of the world, so their order is free.
  const float d = (q.position - p.position).length();
  if (d >= range) return false;
  if (q.attached_to >= 0 || (q.flags & party_flags_invisible_to_ai) != 0 || q.id == p.id) return false;
  if (on_land(q) != on_land(p)) return false;
  if (q.id == game.player_party && resting) return false;
  if (q.flags & party_flag_fixed_place) return false;
  if (q.map_event >= 0) {
    const map_event* e = game.events.get(q.map_event);
    if (e != nullptr && e->state != 0) {
      const party* second = game.find_party(e->side_parties[1]);
      if (second != nullptr && (second->flags & party_flag_fixed_place)) return false;
    }
  }
  if (q.current_behaviour == behaviour::arrived) return false;
  // A party's visibility factor is at least 0.4 (its troops only add to it),
  // and a product rounds no lower for a larger factor: one nearer than 0.4 of
  // the range passes whatever its troops, which are then not read.
  if (!(d < 0.4f * range) && q.get_visibility_factor(game) * range <= d) return false;
  g_script_state.trigger_result = 1;
  call_game_script(game_hook_code::game_check_party_sees_party, p.id, q.id);
  return g_script_state.trigger_result != 0;
}

// Asks for the records of both sides of the battle in an event slot: the
// first line (place, flags, state), the faction and the troops' line.
void prefetch_sides(const campaign_state& game, std::int32_t event) {
  const map_event* e = game.events.get(event);
  if (e == nullptr || e->state == 0) return;
  for (const std::int32_t id : e->side_parties)
    if (const party* side = game.parties.get_party_by_id(id)) {
      prefetch_bytes<64>(side);
      prefetch_bytes<2 * 64>(reinterpret_cast<const char*>(side) + 5 * 64);
    }
}

// What a look keeps between its steps: the entries filed near the looker and
// the row of bits that takes them off in slot order. Kept from one look to
// the next, so that a look makes no allocation; a look made from inside
// another (module code asked whether a party is seen may set parties
// thinking) takes a row of its own.
struct look_rows {
  std::vector<sight_index::entry> near;
  std::vector<std::uint64_t> marked;
  std::vector<std::int32_t> id_at;
  bool busy = false;
};

// Marks the entries in `rows.marked` by their slot less `low`, for slots
// from `low` on up to `span` of them, keeping each slot's id in
// `rows.id_at`. Two entries of one slot (a party gone since its filing, and
// the one made since in its place) keep the one that is still there: the
// other would be passed over.
void mark_by_slot(const party_pool& pool, look_rows& rows, int low, int span) {
  rows.marked.assign(static_cast<std::size_t>(span + 63) / 64, 0);
  if (rows.id_at.size() < static_cast<std::size_t>(span)) rows.id_at.resize(static_cast<std::size_t>(span));
  for (const sight_index::entry& e : rows.near) {
    if (e.slot < low || e.slot - low >= span) continue;
    const auto at = static_cast<std::size_t>(e.slot - low);
    std::uint64_t& word = rows.marked[at / 64];
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if ((word & bit) != 0 && sight_index::resolve(pool, {e.slot, rows.id_at[at]}) != nullptr) continue;
    word |= bit;
    rows.id_at[at] = e.id;
  }
}

}  // namespace

int find_seen_parties(const travel_context& travel, const party& p, const party** seen, int max) {
  const campaign_state& game = travel.game;
  const float range = get_seeing_range(travel, p);
  const bool resting = game.rest_time > 0.0f && game.rest_flag != 0;
  int count = 0;
  const party_pool& pool = game.parties;
  if (travel.sight.built()) {
    thread_local look_rows kept_rows;
    look_rows own_rows;
    look_rows& rows = kept_rows.busy ? own_rows : kept_rows;
    struct hold_rows {
      look_rows& rows;
      explicit hold_rows(look_rows& r) : rows(r) { rows.busy = true; }
      ~hold_rows() { rows.busy = false; }
    } const held(rows);
    // The parties filed near p: the same ones the walk over the pool below
    // would reach within the range. Only the first parties in slot order that
    // the look passes are wanted (`max` of them), of the hundreds a crowded
    // map puts within its reach: the entries are marked in a row of bits by
    // slot, and taken off in order by reading the row only as far as the
    // look goes, never all sorted.
    std::vector<sight_index::entry>& near = rows.near;
    travel.sight.gather(pool, p.position.x, p.position.y, range, near, false);
    // A few hundred parties' records stay in the processor's nearer caches
    // from one round of moves to the next: the look reads them as it takes
    // them off, over a row of bits as long as the pool.
    if (!pool.outgrows_caches()) {
      const int slots = pool.slot_count();
      mark_by_slot(pool, rows, 0, slots);
      for (std::size_t word_at = 0; word_at < rows.marked.size(); ++word_at) {
        for (std::uint64_t bits = rows.marked[word_at]; bits != 0; bits &= bits - 1) {
          if (count >= max) return count;
          const int slot = static_cast<int>(word_at * 64) + std::countr_zero(bits);
          const party* q = sight_index::resolve(pool, {slot, rows.id_at[static_cast<std::size_t>(slot)]});
          if (q != nullptr && party_sees(game, p, *q, range, resting)) seen[count++] = q;
        }
      }
      return count;
    }
    int low = std::numeric_limits<int>::max();
    int high = -1;
    for (const sight_index::entry& e : near) {
      low = std::min(low, e.slot);
      high = std::max(high, e.slot);
    }
    low = std::max(low, 0);
    const int span = high >= low ? high - low + 1 : 0;
    mark_by_slot(pool, rows, low, span);
    const std::vector<std::uint64_t>& marked = rows.marked;
    const std::vector<std::int32_t>& id_at = rows.id_at;
    // The entries in order as they are taken off.
    near.clear();
    std::size_t word_at = 0;
    std::uint64_t bits = marked.empty() ? 0 : marked[0];
    // The records of the parties taken off are scattered over the pool, on a
    // crowded map beyond the processor's caches: each one is asked for as it
    // is taken off, a few parties ahead of the one looked at (the lines the
    // look and the choice after it read: the place and state, then the
    // faction, temper, battle and troops), and its troops two parties ahead,
    // once its record has come.
    const auto take_next = [&] {
      while (bits == 0) {
        if (++word_at >= marked.size()) return false;
        bits = marked[word_at];
      }
      const int at = static_cast<int>(word_at * 64) + std::countr_zero(bits);
      bits &= bits - 1;
      near.push_back({low + at, id_at[static_cast<std::size_t>(at)]});
      if (const party* q = pool.party_at_slot(low + at)) {
        prefetch_bytes<64>(q);
        prefetch_bytes<2 * 64>(reinterpret_cast<const char*>(q) + 5 * 64);
      }
      return true;
    };
    // A party in battle sends the look to its battle's record and the look
    // and the choice to both sides' records (is the other side a place, how
    // strong is it and whose is it): the battle is asked for with the troops,
    // its sides a party ahead, once the battle's record has come.
    constexpr std::size_t records_ahead = 4;
    constexpr std::size_t troops_ahead = 2;
    constexpr std::size_t sides_ahead = 1;
    bool more = !marked.empty();
    for (std::size_t i = 0; count < max; ++i) {
      while (more && near.size() <= i + records_ahead) more = take_next();
      if (i >= near.size()) break;
      if (i + troops_ahead < near.size()) {
        const party* ahead = pool.party_at_slot(near[i + troops_ahead].slot);
        if (ahead != nullptr && !ahead->stacks.empty()) prefetch_bytes<64>(ahead->stacks.data());
        if (ahead != nullptr && ahead->map_event >= 0)
          if (const map_event* e = game.events.get(ahead->map_event)) prefetch_bytes<2 * 64>(e);
      }
      if (i + sides_ahead < near.size()) {
        const party* ahead = pool.party_at_slot(near[i + sides_ahead].slot);
        if (ahead != nullptr && ahead->map_event >= 0) prefetch_sides(game, ahead->map_event);
      }
      const party* q = sight_index::resolve(pool, near[i]);
      if (q != nullptr && party_sees(game, p, *q, range, resting)) seen[count++] = q;
    }
    return count;
  }
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && count < max;
       id = pool.next_active_party(id)) {
    const party* q = pool.find_active(id);
    if (q != nullptr && party_sees(game, p, *q, range, resting)) seen[count++] = q;
  }
  return count;
}

ai_choice decide_party_behaviour(travel_context& travel, party& p) {
  ai_choice choice;
  campaign_state& game = travel.game;
  if (p.current_behaviour == behaviour::in_battle || p.current_behaviour == behaviour::arrived || p.map_event >= 0 ||
      (p.flags & party_flag_fixed_place))
    return choice;
  const party* seen[max_seen_parties];
  std::int32_t seen_ids[max_seen_parties];
  int count = find_seen_parties(travel, p, seen, max_seen_parties);
  for (int i = 0; i < count; ++i) seen_ids[i] = seen[i]->id;
  // The troops of the other side of each battle seen, all asked for at once:
  // the look brought the sides' records, not yet their troops (a pool that
  // stays in the nearer caches has them there already).
  const bool many = game.parties.outgrows_caches();
  for (int i = 0; many && i < count; ++i) {
    const party* q = seen[i];
    const map_event* e = q->map_event >= 0 ? game.events.get(q->map_event) : nullptr;
    if (e == nullptr || e->state == 0) continue;
    const std::int32_t other = e->side_parties[0] == q->id ? e->side_parties[1] : e->side_parties[0];
    if (const party* o = game.parties.get_party_by_id(other); o != nullptr && !o->stacks.empty())
      prefetch_bytes<64>(o->stacks.data());
  }
  const float strength = game.party_strength(p);
  float allies = strength + 0.1f;
  float enemies = 0.0f;
  refresh_speed_multiplier(p);
  struct seen_party {
    const party* q;
    float rel;
    float str;
    float opp;
    bool joinable;
    bool in_event;
  };
  seen_party info[max_seen_parties];
  // Module code asked about the speed above may have removed a party seen
  // (its slot then marked removed, or even taken by a party made since): it
  // is passed over.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const party* q = seen[i];
    if (q->state != party_state_active || q->id != seen_ids[i]) continue;
    seen_party& s = info[kept++];
    s = {q, get_party_relation(game, p, *q), game.party_strength(*q), 0.0f, true, false};
    const map_event* e = q->map_event >= 0 ? game.events.get(q->map_event) : nullptr;
    if (e != nullptr && e->state != 0) {
      s.in_event = true;
    } else {
      if (s.rel < -0.01f) enemies += s.str;
      if (s.rel > 0.01f) allies += s.str;
    }
  }
  count = kept;
  // The other side of each battle seen, often a party seen itself: its
  // strength, summed above, is not summed again (nothing between changes
  // a party's troops).
  for (int i = 0; i < count; ++i) {
    seen_party& s = info[i];
    if (!s.in_event) continue;
    const map_event& e = *game.events.get(s.q->map_event);
    const std::int32_t other = e.side_parties[0] == s.q->id ? e.side_parties[1] : e.side_parties[0];
    if (const party* o = game.find_party(other)) {
      const seen_party* known = std::find_if(info, info + count, [o](const seen_party& k) { return k.q == o; });
      s.opp = known != info + count ? known->str : game.party_strength(*o);
      s.joinable = game.world.faction_relation(o->faction, p.faction) >= 0.0f;
    }
  }
  const float odds = enemies > 0.0f ? allies / enemies : 1e30f;
  const int courage = courage_of(p);
  const float cf = courage == 0 ? 1.0f : static_cast<float>(courage) * 0.125f;
  const float v = speed_of(p);
  const float g = static_cast<float>(aggressiveness_of(p));
  float best_overall = -10.0f;
  for (int i = 0; i < count; ++i) {
    const seen_party& s = info[i];
    const party& q = *s.q;
    float best = 0.0f;
    std::int32_t code = -1;
    const float eff = std::max(s.str - 0.9f * s.opp, 1.0f);
    const float fr = std::clamp(cf * (strength / eff) * odds, 0.2f, 5.0f);
    float dx = q.position.x - p.position.x;
    float dy = q.position.y - p.position.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > 0.0f) {
      dx /= dist;
      dy /= dist;
    } else {
      dx = 0.0f;
      dy = 1.0f;
    }
    const float closeness = dist > 0.0f ? std::clamp(3.0f / dist, 0.6f, 2.0f) : 2.0f;
    // A party that cannot move is as slow as can be.
    const float q_speed = speed_of(q);
    const float sr = q_speed > 0.0f ? std::clamp(v / q_speed, 0.5f, 1.1f) : 1.1f;
    float attack = -s.rel * g * sr * closeness * fr * 0.125f;
    if (s.rel < 0.0f) {
      if (bait_seeking(p))
        attack = std::max(attack, sr * q.bait_value * closeness * fr);
      else
        attack = std::max(attack, 0.0f);
    }
    if (3.0f * s.str < s.opp) attack = 2.0f * (s.str / s.opp) * attack;
    if (fr < 1.0f / cf || !s.joinable)
      attack = 0.0f;
    else if (q.id == game.player_party && p.attack_delay_timer.elapsed() < 0.0f)
      attack = 0.0f;
    if (q_speed > v + 0.05f && attack > 0.01f && !s.in_event) {
      const float hx = -std::sin(q.heading);
      const float hy = std::cos(q.heading);
      if (hx * dx + hy * dy > 0.8f) attack *= 0.1f;
    }
    if (attack > best) {
      best = attack;
      code = behaviour::attack;
    }
    if (s.rel < -0.01f && fr < 1.0f && aggressiveness_of(q) != 0 && !(q.flags & party_flag_fixed_place) &&
        !s.in_event && q.attached_to < 0) {
      const float flee = (1.0f - s.rel) * closeness / (fr * fr) - 1.0f;
      if (flee > best) {
        best = flee;
        code = behaviour::flee;
      }
    }
    if (code >= 0 && best > best_overall) {
      best_overall = best;
      choice.code = code;
      choice.target = q.id;
      choice.score = best;
    }
  }
  choice.threshold = 0.15f + 0.05f * random_unit_float();
  if (choice.code >= 0 && choice.score * p.ai_score_factor >= choice.threshold &&
      !(p.flags & party_flag_scripted_only)) {
    p.current_behaviour = choice.code;
    p.current_target = choice.target;
  } else if (p.scripted_behaviour == behaviour::attack && !valid_attack_target(game, p.scripted_target)) {
    if (choice.code >= 0) {
      p.current_behaviour = choice.code;
      p.current_target = choice.target;
    } else {
      p.current_behaviour = behaviour::patrol_point;
      p.current_position_target[0] = p.position.x;
      p.current_position_target[1] = p.position.y;
    }
  } else {
    p.current_behaviour = p.scripted_behaviour;
    p.current_target = p.scripted_target;
    p.current_position_target[0] = p.scripted_position[0];
    p.current_position_target[1] = p.scripted_position[1];
    if ((p.current_behaviour == behaviour::patrol_point || p.current_behaviour == behaviour::patrol_party) &&
        random_unit_float() < 0.25f)
      p.current_behaviour = behaviour::hold;
  }
  apply_behaviour(travel, p);
  return choice;
}

void apply_behaviour(travel_context& travel, party& p) {
  campaign_state& game = travel.game;
  switch (p.current_behaviour) {
    case behaviour::board_ship:
      if (const map_event* e = game.events.get(p.current_target); e != nullptr && e->state != 0) {
        const int face = e->land_face >= 0 ? e->land_face : travel.map.find_face_at(e->land_position[0], e->land_position[1]);
        set_move_target(travel, p, e->land_position[0], e->land_position[1], face);
      }
      break;
    case behaviour::go_to_point:
      move_to_point(travel, p, p.current_position_target[0], p.current_position_target[1]);
      break;
    case behaviour::go_to_party:
    case behaviour::attack:
      if (const party* t = game.find_party(p.current_target)) {
        if (t->flags & party_flag_fixed_place)
          set_move_target(travel, p, t->position.x, t->position.y, t->map_face);
        else
          follow_party(travel, p, t->id);
      }
      break;
    default:
      break;
  }
  p.steering_interval = 0.0f;
  p.checks_due = 0;
}

void steer_party(travel_context& travel, party& p) {
  campaign_state& game = travel.game;
  const float speed = party_speed(travel, p);
  switch (p.current_behaviour) {
    case behaviour::hold:
    case behaviour::in_battle:
    case behaviour::arrived:
      clear_movement(p);
      return;
    case behaviour::patrol_point:
    case behaviour::patrol_party: {
      p.wander_timer.reset();
      float cx = p.current_position_target[0];
      float cy = p.current_position_target[1];
      if (p.current_behaviour == behaviour::patrol_party) {
        if (const party* t = game.find_party(p.current_target)) {
          cx = t->position.x;
          cy = t->position.y;
        }
      }
      for (int attempt = 0; attempt < 7; ++attempt) {
        float dx = p.move_direction[0];
        float dy = p.move_direction[1];
        turn(dx, dy, (random_unit_float() - 0.5f) * 0.6f * std::numbers::pi_v<float>);
        const float length = static_cast<float>(random_next() % 15817) * 0.00012644623f + 1.0f;
        float x = p.position.x + dx * speed * length;
        float y = p.position.y + dy * speed * length;
        const float pull = random_unit_float() / std::max(p.home_pull, 1e-3f);
        x += (cx - p.position.x) * pull;
        y += (cy - p.position.y) * pull;
        if (const int face = good_steering_face(travel, p, x, y); face >= 0) {
          set_move_target(travel, p, x, y, face);
          return;
        }
      }
      clear_movement(p);
      return;
    }
    case behaviour::go_to_point: {
      const float dx = p.current_position_target[0] - p.position.x;
      const float dy = p.current_position_target[1] - p.position.y;
      if (dx * dx + dy * dy < 0.0001f) p.current_behaviour = behaviour::hold;
      return;
    }
    case behaviour::go_to_party:
    case behaviour::attack: {
      const party* t = game.find_party(p.current_target);
      if (t == nullptr) {
        p.current_behaviour = behaviour::hold;
        return;
      }
      if (!(t->flags & party_flag_fixed_place)) follow_party(travel, p, t->id);
      return;
    }
    case behaviour::accompany:
      if (game.find_party(p.current_target) != nullptr)
        accompany_party(travel, p, p.current_target);
      else
        p.current_behaviour = behaviour::hold;
      return;
    case behaviour::flee:
    case behaviour::flee_urgent: {
      const party* t = game.find_party(p.current_target);
      if (t == nullptr) {
        p.current_behaviour = behaviour::hold;
        return;
      }
      float tx = t->position.x - p.position.x;
      float ty = t->position.y - p.position.y;
      const float tl = std::sqrt(tx * tx + ty * ty);
      if (tl > 0.0f) {
        tx /= tl;
        ty /= tl;
      }
      float fx = 0.85f * p.move_direction[0] - tx;
      float fy = 0.85f * p.move_direction[1] - ty;
      if (fx * fx + fy * fy < 1e-13f) {
        fx = 1.0f;
        fy = 0.0f;
      }
      const float fl = std::sqrt(fx * fx + fy * fy);
      fx /= fl;
      fy /= fl;
      float spread = 0.6f;
      for (int attempt = 0; attempt < 7; ++attempt, spread += 0.4f) {
        float dx = fx;
        float dy = fy;
        turn(dx, dy, (random_unit_float() - 0.5f) * spread);
        const float reach = (2.0f * p.ai_interval + 0.5f) * speed * 2.0f;
        const float x = p.position.x + dx * reach;
        const float y = p.position.y + dy * reach;
        if (const int face = good_steering_face(travel, p, x, y); face >= 0) {
          set_move_target(travel, p, x, y, face);
          return;
        }
      }
      clear_movement(p);
      return;
    }
    default:
      return;
  }
}

}  // namespace hm
