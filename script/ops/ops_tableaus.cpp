// Building tableaus: the operations a tableau material's block runs while the
// engine draws the tableau (meshes, tableau meshes, map icons, figures,
// lights, the camera and the background), and those that put a tableau on the
// meshes of the object whose trigger runs. Outside a tableau's drawing the
// scene-building ones change nothing and succeed.
#include <cstdint>

#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

// The event codes under which a trigger object carries meshes to put a
// tableau on.
constexpr std::int32_t item_visual_event = -50;
constexpr std::int32_t scene_prop_event = -40;
constexpr std::int32_t map_icon_event = -70;

// Dereferences the host's render pointer without a null test, so a render host must be installed
// before any of these handlers runs.
script_render_host& render() { return *current_script_host().render; }

// A tableau scene exists only while the engine draws a tableau, so this is the gate every
// scene-building operation checks first.
bool drawing() { return render().current_tableau_scene() != nullptr; }

// A multiplier of 0 is read as 1 to avoid dividing by zero. With a multiplier of 100, a value of
// 250 gives 2.5.
float fixed(std::int64_t v) {
  const std::int32_t m = g_script_state.fixed_point_multiplier;
  return static_cast<float>(v) / static_cast<float>(m != 0 ? m : 1);
}

// Does no bounds check itself; every caller passes the register through validate_register_id
// first.
const frame& position(std::int64_t reg) {
  return g_script_state.position_registers[static_cast<std::size_t>(reg)];
}

// 0 means "unscaled"; any other value is a fixed-point factor on all axes.
vec3 uniform_scale(std::int64_t v) {
  // With a multiplier of 100, 0 gives 1.0 on each axis and 50 gives 0.5.
  const float s = v == 0 ? 1.0f : fixed(v);
  return vec3(s, s, s);
}

// Operands are the tableau, operand 1 passed through unchecked to the renderer, the position
// register and the scale.
void add_tableau_mesh(operation_call& c) {
  if (!drawing()) return;
  if (!validate_tableau_id(c.value[0]) || !validate_register_id(c.value[2])) return;
  render().add_tableau_mesh(static_cast<int>(c.value[0]), c.value[1], position(c.value[2]), uniform_scale(c.value[3]));
}

template <std::int32_t event_code>
void put_on_trigger_object(operation_call& c) {
  // Acts only when the running trigger's context equals this instantiation's event code, so an
  // operation for one kind of object is ignored in another object's trigger.
  if (c.context != event_code) return;
  if (!validate_tableau_id(c.value[0])) return;
  // Operand 1 goes to the renderer as given, with no check here.
  render().put_tableau_on_trigger_object(event_code, static_cast<int>(c.value[0]), c.value[1]);
}

void set_flag(operation_call&) {
  // Outside a tableau's drawing the flag request is dropped.
  if (drawing()) render().set_tableau_flag();
}

void set_background(operation_call& c) {
  // The background value is stored as given, with no id check.
  if (tableau_scene_values* s = render().current_tableau_scene()) s->background = static_cast<std::int32_t>(c.value[0]);
}

void set_background_colour(operation_call& c) {
  tableau_scene_values* s = render().current_tableau_scene();
  if (!s) return;
  // The three components are fixed-point numbers; the flag marks that a colour was supplied at
  // all.
  s->background_colour = vec3(fixed(c.value[0]), fixed(c.value[1]), fixed(c.value[2]));
  s->background_colour_set = true;
}

void set_camera_frame(operation_call& c) {
  tableau_scene_values* s = render().current_tableau_scene();
  if (!s || !validate_register_id(c.value[0])) return;
  s->camera_frame = position(c.value[0]);
  s->camera_frame_set = true;
  // The renderer is told at once, so the new frame applies to the rest of the block's scene
  // building.
  render().update_tableau_camera();
}

void set_camera_projection(operation_call& c) {
  tableau_scene_values* s = render().current_tableau_scene();
  if (!s) return;
  s->orthographic = c.value[0] != 0;
  // Operands 1 to 4 give the four projection values, each read as a fixed-point number.
  for (int i = 0; i < 4; ++i) s->projection[i] = fixed(c.value[i + 1]);
  s->projection_set = true;
  render().update_tableau_camera();
}

// The template argument picks a point light (true) or a directional light (false); operands 1 to 3
// are the light's colour in fixed point.
template <bool point>
void add_light(operation_call& c) {
  if (!drawing() || !validate_register_id(c.value[0])) return;
  render().add_tableau_light(point, position(c.value[0]), vec3(fixed(c.value[1]), fixed(c.value[2]), fixed(c.value[3])));
}

// 1992, 1993 and 2000: the mesh, its place, its scale, then the alpha (0:
// opaque) and the colour (-1: the mesh's own).
void add_module_mesh(operation_call& c, const vec3& scale, std::int64_t colour) {
  // An alpha of 0 means fully opaque (1.0); any other value is read as a fixed-point alpha.
  const float alpha = c.value[3] == 0 ? 1.0f : fixed(c.value[3]);
  render().add_tableau_module_mesh(static_cast<int>(c.value[0]), position(c.value[1]), scale, alpha, colour);
}

void add_mesh(operation_call& c) {
  if (!drawing() || !validate_mesh_id(c.value[0]) || !validate_register_id(c.value[1])) return;
  add_module_mesh(c, uniform_scale(c.value[2]), -1);
}

void add_mesh_with_colour(operation_call& c) {
  if (!drawing() || !validate_mesh_id(c.value[0]) || !validate_register_id(c.value[1])) return;
  add_module_mesh(c, uniform_scale(c.value[2]), c.value[4]);
}

void add_mesh_with_scale_register(operation_call& c) {
  if (!drawing() || !validate_mesh_id(c.value[0]) || !validate_register_id(c.value[1]) ||
      !validate_register_id(c.value[2]))
    return;
  // Each axis's factor is the register's coordinate taken as a fixed-point
  // number.
  const vec3& o = position(c.value[2]).origin;
  // fixed(1) is one over the multiplier. With a multiplier of 100, a coordinate of 150 gives a
  // factor of 1.5.
  const float k = fixed(1);
  add_module_mesh(c, vec3(o.x * k, o.y * k, o.z * k), c.value[4]);
}

void add_map_icon(operation_call& c) {
  if (!drawing() || !validate_map_icon_id(c.value[0]) || !validate_register_id(c.value[1])) return;
  // A scale of 0 means unscaled (1.0), as with uniform_scale, but only a single factor is passed.
  render().add_tableau_map_icon(static_cast<int>(c.value[0]), position(c.value[1]),
                                c.value[2] == 0 ? 1.0f : fixed(c.value[2]));
}

// 1995 and 1996: the figure at register p1 playing animation p2.
void add_figure(operation_call& c, std::int32_t troop, std::int32_t horse_item, std::int64_t time) {
  tableau_figure_request f;
  f.troop = troop;
  f.horse_item = horse_item;
  // The caller has already validated the placement register.
  f.placement = position(c.value[1]);
  f.animation = static_cast<std::int32_t>(c.value[2]);
  f.time = time;
  render().add_tableau_figure(f);
}

void add_troop(operation_call& c) {
  if (!drawing() || !validate_troop_id(c.value[0]) || !validate_register_id(c.value[1]) ||
      !validate_animation_id(c.value[2]))
    return;
  // Only a positive time is passed on; 0 or a negative time becomes -1.
  add_figure(c, static_cast<std::int32_t>(c.value[0]), -1, c.value[3] > 0 ? c.value[3] : -1);
}

void add_horse(operation_call& c) {
  if (!drawing() || !validate_item_kind_id(c.value[0]) || !validate_register_id(c.value[1]) ||
      !validate_animation_id(c.value[2]))
    return;
  // A horse figure carries no troop (-1) and never a time (-1).
  add_figure(c, -1, static_cast<std::int32_t>(c.value[0]), -1);
}

void set_value(operation_call& c) {
  // The value is stored as given.
  if (tableau_scene_values* s = render().current_tableau_scene()) s->value = static_cast<std::int32_t>(c.value[0]);
}

void clear_list(operation_call&) {
  // Only the count is reset; old entries stay in the array and are overwritten by later appends.
  if (tableau_scene_values* s = render().current_tableau_scene()) s->list_count = 0;
}

void append_to_list(operation_call& c) {
  tableau_scene_values* s = render().current_tableau_scene();
  // Once the list holds list_capacity entries, further appends are dropped silently.
  if (!s || s->list_count >= tableau_scene_values::list_capacity) return;
  s->list[static_cast<std::size_t>(s->list_count++)] = static_cast<std::int32_t>(c.value[0]);
}

}  // namespace

// Each opcode maps to one handler; the three put-on operations share one template, differing only
// in event code.
void register_tableau_operations() {
  register_operation(opcode::tableau_add_mesh_to_object, add_tableau_mesh);
  register_operation(opcode::tableau_put_on_item, put_on_trigger_object<item_visual_event>);
  register_operation(opcode::tableau_put_on_scene_prop, put_on_trigger_object<scene_prop_event>);
  register_operation(opcode::tableau_put_on_map_icon, put_on_trigger_object<map_icon_event>);
  register_operation(opcode::tableau_set_flag, set_flag);
  register_operation(opcode::tableau_set_background, set_background);
  register_operation(opcode::tableau_set_background_colour, set_background_colour);
  register_operation(opcode::tableau_set_camera_frame, set_camera_frame);
  register_operation(opcode::tableau_set_camera_projection, set_camera_projection);
  register_operation(opcode::tableau_add_directional_light, add_light<false>);
  register_operation(opcode::tableau_add_point_light, add_light<true>);
  register_operation(opcode::tableau_add_mesh, add_mesh);
  register_operation(opcode::tableau_add_mesh_with_colour, add_mesh_with_colour);
  register_operation(opcode::tableau_add_map_icon, add_map_icon);
  register_operation(opcode::tableau_add_troop, add_troop);
  register_operation(opcode::tableau_add_horse, add_horse);
  register_operation(opcode::tableau_set_value, set_value);
  register_operation(opcode::tableau_clear_list, clear_list);
  register_operation(opcode::tableau_append_to_list, append_to_list);
  register_operation(opcode::tableau_add_mesh_with_scale_register, add_mesh_with_scale_register);
}

}  // namespace hm
