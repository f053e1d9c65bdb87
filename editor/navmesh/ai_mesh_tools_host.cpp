/*
 * Hosts the AI-mesh sub-mode inside the scene edit mode, passing the edit-mode state and view to
 * an ai_mesh_session. enter clamps the stored element mode before entering the session, and frame
 * builds each frame's view input, including a picking ray. draw_controls draws the mode radios and
 * command buttons, runs a pressed command, logs it, and shows any warning. The camera position
 * captured in frame is what draw_controls uses later to place a new face. store writes the graph's
 * section only when the session reports unsaved edits.
 */
#include "editor/navmesh/ai_mesh_tools_host.h"

#include <algorithm>

#include "editor/navmesh/ai_mesh_section.h"
#include "engine/core/log.h"
#include "mission/records/mission.h"
#include "render/scene/ai_mesh.h"
#include "screens/mission/scene_edit_mode.h"
#include "platform/window/message_box.h"
#include "platform/window/tool_window.h"
#include "widgets/widget/mesh_builders.h"

namespace hm {

namespace {

// What a button did, in the log: the graph's size after it, or its warning.
void log_command(const mission& m, const char* label, const std::string& warning) {
  // A refused command logs only its warning, with no element counts.
  if (!warning.empty()) {
    log_line(std::string("AI mesh ") + label + ": " + warning + "\n");
    return;
  }
  // Example: 10 vertices with 3 selected give "10 (3 selected)".
  auto counts = [](const auto& elements) {
    std::size_t selected = 0;
    for (const auto& e : elements) selected += e.selected ? 1 : 0;
    return std::to_string(elements.size()) + " (" + std::to_string(selected) + " selected)";
  };
  // An empty graph is counted when the mission has none, so each count reads "0 (0 selected)".
  const ai_mesh none;
  const ai_mesh& mesh = m.nav_mesh ? *m.nav_mesh : none;
  log_line(std::string("AI mesh ") + label + ": vertices " + counts(mesh.vertices) + ", edges " + counts(mesh.edges) +
           ", faces " + counts(mesh.faces) + ".\n");
}

// A refused operation says why in a box of its own, which the user closes
// before going on.
void show_warning(const std::string& warning) {
  // An empty string means the command succeeded, so no box is shown.
  if (!warning.empty())
    platform::show_message_box("Warning", warning, platform::message_box_icon::warning, platform::message_box_buttons::ok);
}

}  // namespace

void ai_mesh_tools_host::enter(mission& m, edit_mode_state& s) {
  // Any stored mode above 2 is clamped; for example, 5 becomes 2 (face mode).
  session_.editor().element_mode = static_cast<std::int32_t>(std::min<std::uint32_t>(s.ai_mesh_element_mode, 2));
  session_.enter(m);
  // A message from an earlier visit is not carried into this one.
  warning_.clear();
}

void ai_mesh_tools_host::leave(mission& m, edit_mode_state&) { session_.leave(m); }

void ai_mesh_tools_host::frame(mission& m, edit_mode_state& s, edit_mode_view& view) {
  ai_mesh_view_input in;
  in.input = &view.input;
  in.mouse_dx = view.input.state->mouse_dx;
  in.mouse_dy = view.input.state->mouse_dy;
  in.camera = view.state.cam.camera;
  // Kept for draw_controls, so that a new face appears at the camera's position as of the last
  // frame.
  camera_position_ = view.state.game.edit_camera.position;
  vec3 to;
  // Without a view, the ray runs 1000 units straight ahead from the camera origin.
  if (view.view) {
    view.view->get_mouse_ray(in.ray_origin, to);
  } else {
    in.ray_origin = in.camera.origin;
    // The camera looks along its negative third axis.
    to = in.camera.origin - in.camera.rot.u * 1000.0f;
  }
  // The direction is left unnormalised; a near-zero length (for example, an end point equal to the
  // origin) means no ray this frame.
  in.ray_direction = to - in.ray_origin;
  in.has_ray = in.ray_direction.length() > 1e-10f;
  // The session writes the element mode and the change flag straight into the edit-mode state.
  session_.frame(m, in, s.ai_mesh_element_mode, s.scene_changed);
}

void ai_mesh_tools_host::draw_controls(mission& m, edit_mode_state& s, platform::tool_ui& ui) {
  struct mode_button {
    const char* label;
    std::uint32_t mode;
  };
  // Picking a radio updates both the stored mode and the editor's mode, then rebuilds the markers
  // for the new element kind.
  for (const mode_button& b : {mode_button{"Vertex Mode", 0}, mode_button{"Edge Mode", 1}, mode_button{"Face Mode", 2}}) {
    if (ui.radio(b.label, s.ai_mesh_element_mode == b.mode)) {
      s.ai_mesh_element_mode = b.mode;
      session_.editor().element_mode = static_cast<std::int32_t>(b.mode);
      session_.display().mark_all();
      refresh_ai_mesh_display(session_.editor(), session_.display());
    }
    ui.same_line();
  }
  // The empty text ends the row of radios.
  ui.text("");
  const std::uint32_t mode = s.ai_mesh_element_mode;
  struct command_button {
    const char* label;
    ai_mesh_command command;
    bool enabled;
  };
  // The dialog's operations, in its order; selecting and deleting are the
  // 3-D view's (the right button, Ctrl, Delete).
  const command_button buttons[] = {
      {"Create New Face", ai_mesh_command::create_new_face, true},
      {"Extrude", ai_mesh_command::extrude, mode == 1},
      {"Fill", ai_mesh_command::fill, mode != 2},
      {"Connect", ai_mesh_command::connect, mode == 0},
      {"Subdivide", ai_mesh_command::subdivide, mode == 1},
      {"Grow Selection", ai_mesh_command::grow, true},
      {"Weld", ai_mesh_command::weld, mode != 2},
      {"Remove", ai_mesh_command::remove, mode == 1},
      {"Break Selected", ai_mesh_command::break_selected, mode == 2},
      {"Convert Selection to Vertices", ai_mesh_command::to_vertices, mode != 0},
      {"Convert Selection to Edges", ai_mesh_command::to_edges, mode != 1},
      {"Convert Selection to Faces", ai_mesh_command::to_faces, mode != 2},
  };
  int column = 0;
  for (const command_button& b : buttons) {
    // Buttons 0, 4 and 8 each start a new row, so the twelve buttons make three rows of four.
    if (column++ % 4 != 0) ui.same_line();
    if (!ui.button_enabled(b.label, b.enabled)) continue;
    // run reads the editor's mode (weld picks its message from it), so it is synced to the
    // dialog's mode first.
    session_.editor().element_mode = static_cast<std::int32_t>(std::min<std::uint32_t>(mode, 2));
    warning_ = session_.run(m, b.command, camera_position_, s.scene_changed);
    log_command(m, b.label, warning_);
    show_warning(warning_);
    // A conversion hands the selection to the other kind.
    if (b.command == ai_mesh_command::to_vertices) s.ai_mesh_element_mode = 0;
    if (b.command == ai_mesh_command::to_edges) s.ai_mesh_element_mode = 1;
    if (b.command == ai_mesh_command::to_faces) s.ai_mesh_element_mode = 2;
    session_.editor().element_mode = static_cast<std::int32_t>(s.ai_mesh_element_mode);
  }
  ui.separator();
  // The short-circuit means the confirmation box appears only after a press, and the grid is built
  // only on Yes.
  if (ui.button("Create AI Mesh") &&
      platform::show_message_box("Warning", "Are you sure?", platform::message_box_icon::warning,
                                 platform::message_box_buttons::yes_no) == platform::message_box_result::yes) {
    warning_ = session_.run(m, ai_mesh_command::create_from_terrain, camera_position_, s.scene_changed);
    log_command(m, "Create AI Mesh", warning_);
    show_warning(warning_);
  }
}

bool ai_mesh_tools_host::store(mission& m, std::string& section) {
  // A graph the editor did not change keeps the file's section (a scene
  // without one keeps having none).
  if (!m.nav_mesh || !session_.edited()) return false;
  // section is written only when true is returned; store leaves edited_ as it is, and saved() is
  // the separate call that clears it.
  section = ai_mesh_section_bytes(*m.nav_mesh);
  return true;
}

}  // namespace hm
