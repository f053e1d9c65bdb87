/*
 * Runs the AI-mesh edit sub-mode over a mission's navigation graph. enter attaches the editor and
 * marker display and deselects everything, frame runs one edit frame, run applies a dialog
 * command, and leave hides the markers. frame and run call enter again whenever the mission's
 * graph is no longer the one the editor holds, so a replaced graph is picked up without a separate
 * re-entry. Every change reaches the mission through ai_mesh_changed and sets edited_, which
 * tracks unsaved edits for one scene.
 */
#include "editor/navmesh/ai_mesh_session.h"

#include "editor/navmesh/ai_mesh_operations.h"
#include "mission/records/mission.h"
#include "mission/setup/mission_setup.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "render/entity/entity.h"
#include "render/terrain/terrain_generator.h"

namespace hm {

namespace {

// False when no game is loaded, the scene index is outside the scene list, or the slot is empty;
// otherwise true only for a scene with the outdoor_terrain flag.
bool outdoor_scene(const mission& m) {
  if (!g_game || m.scene_index < 0 || m.scene_index >= static_cast<std::int32_t>(g_game->scenes.size())) return false;
  const scene* s = g_game->scenes[static_cast<std::size_t>(m.scene_index)].get();
  return s && (s->flags & scene_flag::outdoor_terrain) != 0;
}

}  // namespace

bool create_ai_mesh_from_terrain(mission& m) {
  if (!m.nav_mesh || !outdoor_scene(m)) return false;
  const std::int32_t step = g_terrain_generator.code.region_detail() != 0 ? 2 : 3;
  build_grid_ai_mesh(*m.nav_mesh, g_terrain_generator.heights, step);
  // Adjacency is rebuilt only once the grid is complete, so it sees the finished graph.
  rebuild_ai_mesh_adjacency(*m.nav_mesh);
  return true;
}

void ai_mesh_session::enter(mission& m) {
  // An edit not yet saved stays marked while the same scene's graph is
  // edited again; another scene (or graph) starts unchanged.
  const edited_scene scene = edited_scene_of(m);
  // The comparison runs before attach, so editor_.mesh() still names the graph held before this
  // call.
  if (scene != edited_scene_ || editor_.mesh() != m.nav_mesh) edited_ = false;
  edited_scene_ = scene;
  editor_.attach(m.nav_mesh);
  editor_.primary_vertex = -1;
  // A value of 0 for each of the three element kinds gives the "nothing selected" state that the
  // header promises; with no graph there is nothing to select.
  if (m.nav_mesh) {
    editor_.select_all(ai_element_vertices, 0);
    editor_.select_all(ai_element_edges, 0);
    editor_.select_all(ai_element_faces, 0);
  }
  attach_ai_mesh_display(m, display_);
  if (display_.owner) display_.owner->visible = 1;
  // Everything is marked before the refresh, so the markers are rebuilt for the newly attached
  // graph as a whole.
  display_.mark_all();
  refresh_ai_mesh_display(editor_, display_);
}

bool ai_mesh_session::frame(mission& m, const ai_mesh_view_input& in, std::uint32_t& element_mode,
                            std::uint32_t& scene_changed) {
  // A mission whose graph was replaced since the last frame is entered afresh here.
  if (editor_.mesh() != m.nav_mesh) enter(m);
  if (!editor_.mesh()) return false;
  // The caller's flag is kept and cleared so that only this frame's change is detected, then ORed
  // back in. Example: before = 1, no edit this frame → flag 0, no notify, restored to 1.
  const std::uint32_t before = scene_changed;
  scene_changed = 0;
  // The edit frame gets pointers so that it can write both the element mode and the change flag.
  const bool mode_changed = ai_mesh_edit_frame(editor_, in, {&element_mode, &scene_changed}, display_);
  // The mission keeps running under the edit mode: its agents and the
  // scene's cells must not hold face numbers the change gave to others.
  if (scene_changed) {
    ai_mesh_changed(m);
    edited_ = true;
  }
  scene_changed = scene_changed | before;
  return mode_changed;
}

void ai_mesh_session::leave(mission& m) {
  // The markers belong to the edit mode; the game is played without them.
  attach_ai_mesh_display(m, display_);
  if (display_.owner) display_.owner->visible = 0;
  // Without a graph there is nothing for the mission to take up.
  if (m.nav_mesh) ai_mesh_changed(m);
}

void ai_mesh_session::changed(mission& m, std::uint32_t& scene_changed) {
  scene_changed = 1;
  edited_ = true;
  ai_mesh_changed(m);
}

std::string ai_mesh_session::run(mission& m, ai_mesh_command command, const vec3& camera_position,
                                 std::uint32_t& scene_changed) {
  // Same re-entry as in frame: a command always works on the mission's current graph.
  if (editor_.mesh() != m.nav_mesh) enter(m);
  if (!editor_.mesh()) return std::string();
  ai_mesh_editor& ed = editor_;
  const char* failure = nullptr;
  // Selection-only commands clear this, so they neither mark the graph edited nor notify the
  // mission.
  bool touched = true;
  switch (command) {
    case ai_mesh_command::create_new_face: ai_mesh_create_new_face(ed, camera_position); break;
    case ai_mesh_command::extrude: failure = ai_mesh_extrude(ed) ? nullptr : ai_extrude_failure_message; break;
    case ai_mesh_command::fill: failure = ai_mesh_fill(ed) ? nullptr : ai_fill_failure_message; break;
    case ai_mesh_command::connect: failure = ai_mesh_connect(ed) ? nullptr : ai_connect_failure_message; break;
    case ai_mesh_command::subdivide: failure = ai_mesh_subdivide(ed) ? nullptr : ai_single_edge_failure_message; break;
    case ai_mesh_command::weld:
      // In edge mode, weld needs exactly one edge, so the one-edge message fits better there.
      failure = ai_mesh_weld(ed) ? nullptr
                                 : (ed.element_mode == ai_element_edges ? ai_single_edge_failure_message
                                                                        : ai_weld_failure_message);
      break;
    case ai_mesh_command::remove: failure = ai_mesh_remove_edge(ed) ? nullptr : ai_remove_failure_message; break;
    // create_new_face and break_selected report no failure, so they always count as a change.
    case ai_mesh_command::break_selected: ai_mesh_break_selected(ed); break;
    case ai_mesh_command::grow: ed.grow_selection(), touched = false; break;
    case ai_mesh_command::to_vertices: ed.convert_selection_to_vertices(), touched = false; break;
    case ai_mesh_command::to_edges: ed.convert_selection_to_edges(), touched = false; break;
    case ai_mesh_command::to_faces: ed.convert_selection_to_faces(), touched = false; break;
    case ai_mesh_command::create_from_terrain:
      // When the grid was built, the mission is notified here and then again through changed
      // below, since touched stays true.
      touched = create_ai_mesh_from_terrain(m);
      if (touched) ai_mesh_changed(m);
      break;
  }
  // A refused operation returns before changed and the refresh, so edited_, the change flag and
  // the markers stay as they were.
  if (failure) return failure;
  if (touched) changed(m, scene_changed);
  // The refresh also runs for selection-only commands, whose new selection the markers must show.
  display_.mark_all();
  refresh_ai_mesh_display(editor_, display_);
  return std::string();
}

}  // namespace hm
