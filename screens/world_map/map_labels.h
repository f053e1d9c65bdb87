#pragma once
// What a party's floating label on the world map says and in which colour:
// its troop count (a fixed place its name), coloured by how its faction
// stands towards the player's.
#include <cstdint>
#include <string>

namespace hm {

// The label colour (A8R8G8B8) of a relation -1..1: reds for enemies, greens
// for friends, white between; without bright every channel is dimmed.
std::uint32_t relation_to_label_colour(float relation, bool bright);
// "members+prisoners", or only the members when there are no prisoners.
std::string troop_count_label(int members, int prisoners);
// The label's scale from the party's flags is get_label_scale
// (script/hooks/shared_routines.h).

}  // namespace hm

namespace hm {

// What a party's label colour depends on.
struct party_label_look {
  std::uint32_t flags = 0;
  bool is_player = false;
  // The relation of the party's faction to the player's faction (0).
  float relation = 0.0f;
  // Set: the brighter colours (and the faction's colour brightened).
  std::int32_t colour_mode = 0;
  // The module shows factions' own colours instead of relations.
  bool show_faction_colour = false;
  std::uint32_t faction_colour = 0xFFFFFFFFu;
};

// The label's colour: a party with fixed label colours blue (purple when
// hostile), the player's own included; else the player's party white; else
// the faction's colour or the relation's.
std::uint32_t party_label_colour(const party_label_look& look);

// The label's text: nothing for a party without a troop count, a fixed
// place's name, else the troop count.
std::string party_label_text(std::uint32_t flags, const std::string& name, int members, int prisoners);

}  // namespace hm
