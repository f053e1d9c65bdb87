#pragma once
// The tracks the player's party has spotted, drawn as one mesh: each track's
// print (or a battle's remains) placed by its frame and coloured by its age,
// so that a skilled tracker reads at a glance how fresh a trail is.
#include <cstdint>
#include <vector>

namespace hm {

class mesh;
struct campaign_state;
struct map_track;

// The print's colour at an age, against the lifetime base: fresh red turning
// yellow by a third of the base, then blue by two thirds and after. Below
// tracking level 2 every print is the same grey. Alpha is always full.
std::uint32_t track_colour(float age, float lifetime_base, int tracking_skill);

// Empties `out` and appends the mesh "track" (or "battle_track" for battle
// remains) once for every spotted track, or for every track with
// `reveal_all`, at the track's frame and in its colour. A module without
// one of the two meshes shows none of those tracks.
void rebuild_track_mesh(const campaign_state& st, const std::vector<map_track>& tracks, mesh& out, bool reveal_all);

}  // namespace hm
