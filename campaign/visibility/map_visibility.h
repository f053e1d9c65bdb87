#pragma once
// What the player's party sees on the world map: the other parties and the
// battles fade in within its seeing range and out beyond it, the module is
// told once when a party is detected and once when it is lost, and the
// tracks parties and battles left on the ground age, are spotted when the
// player's party comes near and vanish when their time is up.
#include <cstdint>

namespace hm {

class campaign_world_map;
struct campaign_state;

// Track word bits.
inline constexpr std::uint32_t track_battle_remains = 0x10000000u;
inline constexpr std::uint32_t track_spotted = 0x20000000u;

// Visibility grows this much a game hour while seen and falls this much
// while not.
inline constexpr float visibility_rise_per_hour = 30.0f;
inline constexpr float visibility_fall_per_hour = 5.0f;

// True from 4:00 up to 20:00 of the campaign's day.
bool is_campaign_daytime(double campaign_hours);

// One step of `hours` game hours: every other party the player's party
// could see (not attached, not hidden, placed on the map) and every map
// event fades towards seen or unseen; detection changes run the module's
// detect and undetect scripts. With reveal_all everything is shown and every
// party stays detected.
void update_map_visibility(campaign_state& st, campaign_world_map& map, float hours, bool reveal_all);

// The player's party's tracking skill + 8: the game hours a track of lifetime
// nibble 16 would last.
float track_lifetime_base(const campaign_state& st);

// One step of `hours` game hours for every track: it ages, is spotted when
// it lies within the player's spotting distance (shorter at night; none at
// tracking skill 0), and is dropped once older than (k + 16) / 32 of the
// lifetime base, k its random nibble. The surviving tracks may change order.
void update_map_tracks(campaign_state& st, campaign_world_map& map, float hours, bool daytime);

}  // namespace hm
