/*
 * Fades the other parties and the map events in and out by their distance from the player's party,
 * and ages, spots and expires the map's tracks. A party's label_colour_mode serves as its detected
 * flag: 1 means detected and 0 means not. The module's detect and undetect scripts run only when
 * that flag flips here, while reveal_all sets it with no script call. track_lifetime_base is
 * shared with the track mesh's colouring, so lifetimes and colours scale alike.
 */
#include "campaign/visibility/map_visibility.h"

#include <algorithm>
#include <cmath>

#include "campaign/movement/party_ai.h"
#include "campaign/movement/campaign_world_map.h"
#include "campaign/party/campaign_state.h"
#include "module/base/module_settings.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "script/host/skill_ids.h"

namespace hm {

namespace {

constexpr std::uint32_t party_flags_unseen = party_flag_hidden | party_flag_half_transparent;

float distance_2d(float ax, float ay, float bx, float by) {
  const float dx = ax - bx;
  const float dy = ay - by;
  return std::sqrt(dx * dx + dy * dy);
}

void detect(party& q) {
  q.label_colour_mode = 1;
  q.mark_changed();
  call_game_script(game_hook_code::game_event_detect_party, q.id, 0);
}

void undetect(party& q) {
  q.label_colour_mode = 0;
  q.mark_changed();
  call_game_script(game_hook_code::game_event_undetect_party, q.id, 0);
}

// Whether the player's party sees q at distance d within range r: near
// enough for q's size and the module's own test agreeing.
bool sees(campaign_state& st, const party& player, const party& q, float d, float r) {
  // Both the raw range and q's visibility factor of it must hold. trigger_result is set to 1
  // before the hook, so a module script that leaves it alone lets q be seen; only a 0 hides it.
  if (d >= r || d > q.get_visibility_factor(st) * r) return false;
  g_script_state.trigger_result = 1;
  call_game_script(game_hook_code::game_check_party_sees_party, player.id, q.id);
  return g_script_state.trigger_result != 0;
}

}  // namespace

bool is_campaign_daytime(double campaign_hours) {
  // Example: 50 campaign hours is 2:00, which is night; 30 hours is 6:00, which is day.
  const double hour = std::fmod(campaign_hours, 24.0);
  return hour >= 4.0 && hour < 20.0;
}

void update_map_visibility(campaign_state& st, campaign_world_map& map, float hours, bool reveal_all) {
  party* player = st.find_party(st.player_party);
  if (!player) return;
  player->label_colour_mode = 1;
  // Without travel data the range is 0, so d >= r always holds and every party that is not always
  // visible fades out.
  const float r = map.travel ? get_seeing_range(*map.travel, *player) : 0.0f;
  party_pool& pool = st.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* q = pool.find_active(id);
    if (!q || id == st.player_party || q->attached_to >= 0 || (q->flags & party_flags_unseen) != 0 ||
        q->map_face < 0)
      continue;
    if (reveal_all) {
      q->visibility = 1.0f;
      q->label_colour_mode = 1;
      continue;
    }
    const float d = distance_2d(q->position.x, q->position.y, player->position.x, player->position.y);
    if ((q->flags & party_flag_always_visible) == 0) {
      if (sees(st, *player, *q, d, r)) {
        // Example: a party seen for 0.02 hours rises from 0 to 0.6; an unseen one falls from 1 to
        // 0 in 0.2 hours at 5 an hour.
        q->visibility += visibility_rise_per_hour * hours;
        if (q->visibility > 1.0f || q->visibility < -100.0f) q->visibility = 1.0f;
        // Scripts run only on a change of the flag, so once per detection and once per loss.
        if (q->label_colour_mode == 0) detect(*q);
      } else {
        q->visibility -= visibility_fall_per_hour * hours;
        if (q->visibility < 0.0f) q->visibility = 0.0f;
        if (q->label_colour_mode != 0) undetect(*q);
      }
    } else {
      // Between half and twice the range it keeps whatever state it had.
      q->visibility = 1.0f;
      if (d <= 0.5f * r && q->label_colour_mode == 0) detect(*q);
      else if (d > 2.0f * r && q->label_colour_mode != 0) undetect(*q);
    }
  }
  for (int slot = 0; slot < st.events.slot_count(); ++slot) {
    map_event* e = st.events.get(slot);
    if (!e || e->state == 0) continue;
    if (reveal_all) {
      e->visibility = 1.0f;
      continue;
    }
    const float d = distance_2d(e->position[0], e->position[1], player->position.x, player->position.y);
    // Map events fade at the same rates but keep no detected flag and call no scripts; a negative
    // value is raised to 0 before it rises.
    if (d < r)
      e->visibility = std::min(std::max(e->visibility, 0.0f) + visibility_rise_per_hour * hours, 1.0f);
    else
      e->visibility = std::max(e->visibility - visibility_fall_per_hour * hours, 0.0f);
  }
}

float track_lifetime_base(const campaign_state& st) {
  const party* player = st.find_party(st.player_party);
  return static_cast<float>(player ? player->get_skill_level(st, skill_tracking) : 0) + 8.0f;
}

void update_map_tracks(campaign_state& st, campaign_world_map& map, float hours, bool daytime) {
  const party* player = st.find_party(st.player_party);
  const int skill = player ? player->get_skill_level(st, skill_tracking) : 0;
  float r2 = -0.1f;
  if (skill > 0 && player) {
    // Example: at tracking skill 4 the spotting distance is 1.5 x the module multiplier, and 0.45
    // x at night. At skill 0, or without a player party, r2 stays -0.1, and since no squared
    // distance is below it nothing is spotted.
    float r = (1.0f + 0.125f * static_cast<float>(skill)) * g_module_settings.track_spotting_multiplier;
    if (!daytime) r *= 0.3f;
    r2 = r * r;
  }
  std::vector<map_track>& tracks = map.tracks;
  for (map_track& t : tracks) {
    t.age += hours;
    // Tracks age even without a player party; the spotting distance is measured in three
    // dimensions.
    if ((t.word & track_spotted) == 0 && player) {
      const vec3 d = t.position - player->position;
      if (d.x * d.x + d.y * d.y + d.z * d.z < r2) t.word |= track_spotted;
    }
  }
  // A track past its lifetime takes the last track's place, which is then
  // looked at in its turn.
  const float base = track_lifetime_base(st);
  std::size_t end = tracks.size();
  std::size_t i = 0;
  while (i < end) {
    // k is taken from bits 16 to 19 of the word. Example: with a base of 10 (skill 2), k 0 lasts 5
    // hours and k 15 lasts 9.6875.
    const float k = static_cast<float>((tracks[i].word >> 16) & 15u);
    if (tracks[i].age > (k + 16.0f) * 0.03125f * base) {
      tracks[i] = tracks[end - 1];
      --end;
    } else {
      ++i;
    }
  }
  // Drops the tail that the swaps above left behind.
  tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(end), tracks.end());
}

}  // namespace hm
