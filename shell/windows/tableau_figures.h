#pragma once
// The posed figures that module code puts into a tableau's scene (a troop's
// picture in the party window, a horse): the troop's skin skeleton dressed as
// the troop is, its weapons carried on the body, or "skel_horse" with the
// horse item's mesh; held in one frame of an action's animation, at the
// figure's scale.
#include "script/host/script_host.h"

namespace hm {

class entity;

// Tableau figures are drawn a little larger than agents.
inline constexpr float tableau_figure_scale = 1.1f;

// Builds the figure the request names into `e` (the entity the tableau
// manager made in its scene, a strategic entity placed at the request's
// position). A troop outside the running game's table, one whose skin has no
// skeleton, or a horse item outside the table leaves the entity empty.
void build_tableau_figure(const tableau_figure_request& request, entity& e);

}  // namespace hm
