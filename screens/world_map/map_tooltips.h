#pragma once
// The tooltip of what lies under the mouse on the world map: a party (or the
// battle it fights in) with its strength, what it is doing and its troops,
// or a track with how old it is and how many left it, told as exactly as the
// player's tracking skill allows. The lines go to the interface overlay over
// a background whose colour tells how the party stands towards the player.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace hm {

struct campaign_state;

// The text height of a tooltip line (interface units) unless told.
inline constexpr float map_tooltip_line_size = 0.025f;

struct map_tooltip_line {
  std::string text;
  float size = map_tooltip_line_size;
  std::uint32_t colour = 0xFFFFFFFFu;
};

struct map_tooltip {
  std::vector<map_tooltip_line> lines;
  std::uint32_t text_colour = 0xFFFFFFFFu;
  std::uint32_t background = 0xFF101010u;
  // Where the overlay stands (the party's or the track's position).
  bool placed = false;
  vec3 anchor;
};

// What the tooltip needs of the module's texts.
struct map_tooltip_texts {
  // A UI key's text.
  std::function<std::string(const char* key)> translate;
  // The party's name as the map shows it.
  std::function<std::string(const struct party& p)> party_name;
  // A faction's name, and its colour (A8R8G8B8).
  std::function<std::string(int faction)> faction_name;
  std::function<std::uint32_t(int faction)> faction_colour;
  bool show_faction_colour = false;
};

// What the tooltip says of a party: a battle's two sides (the second first)
// when the party fights in one, else the party alone. A party the player's
// party has not detected shows its name only. No line for a party that does
// not exist.
map_tooltip party_map_tooltip(const campaign_state& game, std::int32_t party_id, const map_tooltip_texts& texts);

// What a track may tell of the kind of party that left it: the party's
// template (-1 none), the track's own value (0 to 15, drawn when it was laid)
// that decides which trackers read it, and the template's name.
struct track_template_clue {
  int template_index = -1;
  int value = 0;
  std::string name;
};

// Whether a tracker of skill level `skill` reads the template from a track
// of that value: from level 4 on, a track whose value modulo 7 is below
// level - 3, so one track in seven at level 4 and every one from level 10.
bool track_tells_template(int skill, int value);

// The lines of a track's tooltip for a tracker of skill level `skill`: what
// it is, and above level 1 its age and the size of the party that left it,
// in ranges that narrow as the skill grows; from level 4 on a track (not
// battle remains) may name the kind of party that left it.
std::vector<map_tooltip_line> track_tooltip_lines(int age_hours, int troop_count, bool battle_remains, int skill,
                                                  const std::function<std::string(const char* key)>& translate,
                                                  const track_template_clue& clue = {});

// The background colour of a relation: dark red for enemies, dark green for
// friends, grey between.
std::uint32_t tooltip_background(float relation);

}  // namespace hm
