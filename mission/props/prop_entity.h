#pragma once
// The scene entity of a scene-prop instance: its meshes, its collision body
// and the script event a new instance fires, by the instance's kind.
#include "engine/core/math.h"
#include "engine/core/ruv_string.h"

namespace hm {

class mission;
struct scene_prop;
struct scene_prop_instance;

// The scene-prop kind a kind-0 instance shows: the kind its name names, else
// the kind of its id; null when neither is in the table.
const scene_prop* prop_kind_by_name_or_id(const scene_prop_instance& p);

// The mesh a flora instance shows: its variation modulo the kind's variation
// count. -1 (no mesh and no body) for a kind without variations, a negative
// variation or an unknown kind; the stored variation is never changed.
int flora_variant_index(const ruv_string& flora_name, int variation);

// The mesh name an instance's entity shows ("" for none) and the name of its
// collision body ("" or "0" for none), by its kind; `editing` is the scene
// editor's edit mode.
struct prop_entity_names {
  ruv_string mesh;
  ruv_string body;
};
prop_entity_names prop_entity_names_for(const scene_prop_instance& p, bool editing);

// How far the instance's meshes (with their levels of detail), scaled as it
// is, reach from its origin: what it takes of the scene before its entity
// exists.
float prop_mesh_radius(const scene_prop_instance& p, bool editing);

// Builds instance `index`'s entity in the mission's scene for the agent that
// made it (-1 none) and runs the kind's creation triggers.
void create_scene_prop_entity(mission& m, int index, int agent);

// A light that came to the scene at `at`, reaching `reach`, after the placed
// objects took their light (a fire a prop's trigger lights, a room's lamps):
// without pixel shaders their colours carry the scene's light, so those it
// reaches take it again, the new light with it. The programs light what
// they draw themselves; with them nothing is done.
void relight_props_near(mission& m, const vec3& at, float reach);

// Puts every tumbling object of the mission's instances (a broken shield's
// remains) back at the frame it was placed with, for the scene's editor to
// watch it fall again; the speeds it has are kept. Returns how many moved.
int reset_dynamic_prop_frames(mission& m);

}  // namespace hm
