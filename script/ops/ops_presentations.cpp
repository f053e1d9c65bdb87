// Module presentations: starting one as a screen or over the mission, and
// making and changing the running presentation's widgets. The widgets live in
// the game windows; these handlers check the operands and hand the work to the
// UI neighbour, which does nothing while no presentation runs.
#include <cstdint>

#include "script/interpreter/executor.h"
#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Every handler reaches the UI and campaign neighbours through this, so each call asks
// current_script_host() afresh rather than holding on to one.
const script_host& host() { return current_script_host(); }

ruv_string text_of(const operation_call& c, int p) {
  // Operand p is read as a string reference, with its value and tag together, and passed through
  // format_text before it goes to a widget; callers check the id with validate_string_id first.
  return format_text(get_string_by_reference(c.value[p], c.tag[p]));
}

// Makes the widget and stores its id in p0 (left alone when nothing was made).
void make(operation_call& c, presentation_widget_kind kind, const ruv_string& text, std::int64_t a = 0,
          std::int64_t b = 0) {
  // The numbers a and b mean different things for each kind: a text's optional p2, a mesh id, or
  // the two operands of the two-mesh, slider and progress-bar kinds. Kinds that take none leave
  // them at 0. A negative id is the UI's answer when nothing was made.
  const std::int32_t id = host().ui->create_presentation_widget(kind, text, a, b);
  if (id >= 0) c.store(id);
}

void set(operation_call& c, presentation_property p, std::int64_t value, float seconds = 0.0f) {
  // Sets an integer property on widget p0 with empty text and zero coordinates; seconds stays 0
  // for the plain set operations and carries the converted p1 for the animate ones.
  host().ui->set_presentation_property(p, c.value[0], ruv_string(), value, 0.0f, 0.0f, seconds);
}

// A property from a position register's origin x and y.
void set_from_register(operation_call& c, presentation_property p, int reg, float seconds = 0.0f) {
  // A bad register id ends the call before the UI is reached. Only the origin's x and y are passed
  // on; the register's z and rotation play no part.
  if (!validate_register_id(c.value[reg])) return;
  const vec3& o = g_script_state.position_registers[static_cast<std::size_t>(c.value[reg])].origin;
  host().ui->set_presentation_property(p, c.value[0], ruv_string(), 0, o.x, o.y, seconds);
}

// Script times come in milliseconds and the UI takes seconds: 500 becomes 0.5.
float milliseconds(std::int64_t v) { return static_cast<float>(v) * 0.001f; }

void start_presentation(operation_call& c) {
  if (!validate_presentation_id(c.value[0])) return;
  // Nothing is opened here; the request is only written into the game words, the change code and
  // the presentation id together, so both must be set for the switch to name the right
  // presentation.
  game_script_words& words = host().campaign->game_words();
  words.screen_change_code = screen_change_presentation;
  words.requested_presentation = static_cast<std::int32_t>(c.value[0]);
}

void start_presentation_over_mission(operation_call& c) {
  if (!validate_presentation_id(c.value[0])) return;
  // Outside the mission window the call is ignored without an error, even with a valid id.
  if (c.context != script_context::mission_window) return;
  host().ui->set_mission_presentation(static_cast<std::int32_t>(c.value[0]));
}

// p0 counts hundredths of a second and is not checked: 250 gives 2.5 seconds, and a negative p0 is
// passed on as a negative time.
void set_duration(operation_call& c) { host().ui->set_presentation_duration(static_cast<float>(c.value[0]) * 0.01f); }

void create_text(operation_call& c) {
  if (!validate_string_id(c.value[1], c.tag[1])) return;
  // p2 is optional; with only two operands the text widget gets 0.
  make(c, presentation_widget_kind::text, text_of(c, 1), c.param_count() > 2 ? c.value[2] : 0);
}
void create_mesh(operation_call& c) {
  if (!validate_mesh_id(c.value[1])) return;
  make(c, presentation_widget_kind::mesh, ruv_string(), c.value[1]);
}
void create_text_button(operation_call& c) {
  if (!validate_string_id(c.value[1], c.tag[1])) return;
  make(c, presentation_widget_kind::text_button, text_of(c, 1), c.param_count() > 2 ? c.value[2] : 0);
}
void create_two_mesh(operation_call& c, presentation_widget_kind kind) {
  // Both meshes are checked before anything is made, so a bad second mesh leaves p0 untouched.
  // They go to the UI as a and b in operand order.
  if (!validate_mesh_id(c.value[1]) || !validate_mesh_id(c.value[2])) return;
  make(c, kind, ruv_string(), c.value[1], c.value[2]);
}
void create_image_button(operation_call& c) { create_two_mesh(c, presentation_widget_kind::image_button); }
void create_check_box(operation_call& c) { create_two_mesh(c, presentation_widget_kind::check_box); }
// The slider's p1 and p2 go to the UI unchecked, as do the progress bar's below.
void create_slider(operation_call& c) { make(c, presentation_widget_kind::slider, ruv_string(), c.value[1], c.value[2]); }
void create_progress_bar(operation_call& c) {
  make(c, presentation_widget_kind::progress_bar, ruv_string(), c.value[1], c.value[2]);
}
// The combobox and text box start with no text and no numbers; the operations below fill them in.
void create_combobox(operation_call& c) { make(c, presentation_widget_kind::combobox, ruv_string()); }
void create_text_box(operation_call& c) { make(c, presentation_widget_kind::text_box, ruv_string()); }
void create_medium_button(operation_call& c) {
  if (!validate_string_id(c.value[1], c.tag[1])) return;
  make(c, presentation_widget_kind::medium_button, text_of(c, 1));
}

void set_text(operation_call& c) {
  if (!validate_string_id(c.value[1], c.tag[1])) return;
  // Text properties use the full call because they carry a string where set() carries only a
  // number.
  host().ui->set_presentation_property(presentation_property::text, c.value[0], text_of(c, 1), 0, 0.0f, 0.0f, 0.0f);
}
void set_colour(operation_call& c) { set(c, presentation_property::colour, c.value[1]); }
void set_alpha(operation_call& c) { set(c, presentation_property::alpha, c.value[1]); }
void set_highlight_colour(operation_call& c) { set(c, presentation_property::highlight_colour, c.value[1]); }
void set_highlight_alpha(operation_call& c) { set(c, presentation_property::highlight_alpha, c.value[1]); }
// Size, position and scroll read x and y from the position register named by p1.
void set_size(operation_call& c) { set_from_register(c, presentation_property::size, 1); }
void set_position(operation_call& c) { set_from_register(c, presentation_property::position, 1); }
void set_value(operation_call& c) { set(c, presentation_property::value, c.value[1]); }
void set_scroll(operation_call& c) { set_from_register(c, presentation_property::scroll, 1); }
void set_range(operation_call& c) {
  // Both numbers of the range go through in one call, unchecked.
  host().ui->set_presentation_values(presentation_property::range, c.value[0], c.value[1], c.value[2]);
}
void set_frame(operation_call& c) {
  if (!validate_register_id(c.value[1])) return;
  // Unlike the size and position operations, this passes the register's whole frame rather than
  // its origin alone.
  host().ui->set_presentation_widget_frame(c.value[0],
                                           g_script_state.position_registers[static_cast<std::size_t>(c.value[1])]);
}
void set_second_text(operation_call& c) {
  if (!validate_string_id(c.value[1], c.tag[1])) return;
  host().ui->set_presentation_property(presentation_property::second_text, c.value[0], text_of(c, 1), 0, 0.0f, 0.0f,
                                       0.0f);
}
// 938 and 939: a mesh of -1 means the tableau's own quad and is not checked.
template <bool button>
void create_tableau_widget(operation_call& c) {
  // The tableau in p2 is always checked. p3 goes to the UI unchanged, and the template flag alone
  // decides between a button and a text widget.
  if (c.value[1] != -1 && !validate_mesh_id(c.value[1])) return;
  if (!validate_tableau_id(c.value[2])) return;
  // Mesh and tableau ids are narrowed to int only after they have been checked.
  const std::int32_t id = host().ui->create_presentation_tableau_widget(button, static_cast<int>(c.value[1]),
                                                                        static_cast<int>(c.value[2]), c.value[3]);
  if (id >= 0) c.store(id);
}
// In the animate operations p1 is the time in milliseconds and p2 the target value: p1 = 1000 and
// p2 = 0 fade alpha to 0 over 1.0 seconds.
void animate_colour(operation_call& c) { set(c, presentation_property::colour, c.value[2], milliseconds(c.value[1])); }
void animate_alpha(operation_call& c) { set(c, presentation_property::alpha, c.value[2], milliseconds(c.value[1])); }
void animate_highlight_colour(operation_call& c) {
  set(c, presentation_property::highlight_colour, c.value[2], milliseconds(c.value[1]));
}
void animate_highlight_alpha(operation_call& c) {
  set(c, presentation_property::highlight_alpha, c.value[2], milliseconds(c.value[1]));
}
// The register comes from p2 here because p1 holds the time; the set forms read it from p1.
void animate_size(operation_call& c) { set_from_register(c, presentation_property::size, 2, milliseconds(c.value[1])); }
void animate_position(operation_call& c) {
  set_from_register(c, presentation_property::position, 2, milliseconds(c.value[1]));
}

}  // namespace

// Each opcode is bound to one handler. The two tableau opcodes share one template and differ only
// in its button flag.
void register_presentation_operations() {
  register_operation(opcode::start_presentation, start_presentation);
  register_operation(opcode::start_presentation_over_mission, start_presentation_over_mission);
  register_operation(opcode::set_presentation_duration, set_duration);
  register_operation(opcode::widget_create_text, create_text);
  register_operation(opcode::widget_create_mesh, create_mesh);
  register_operation(opcode::widget_create_text_button, create_text_button);
  register_operation(opcode::widget_create_image_button, create_image_button);
  register_operation(opcode::widget_create_slider, create_slider);
  register_operation(opcode::widget_create_progress_bar, create_progress_bar);
  register_operation(opcode::widget_create_combobox, create_combobox);
  register_operation(opcode::widget_create_text_box, create_text_box);
  register_operation(opcode::widget_create_check_box, create_check_box);
  register_operation(opcode::widget_set_text, set_text);
  register_operation(opcode::widget_set_colour, set_colour);
  register_operation(opcode::widget_set_alpha, set_alpha);
  register_operation(opcode::widget_set_highlight_colour, set_highlight_colour);
  register_operation(opcode::widget_set_highlight_alpha, set_highlight_alpha);
  register_operation(opcode::widget_set_size, set_size);
  register_operation(opcode::widget_set_position, set_position);
  register_operation(opcode::widget_set_value, set_value);
  register_operation(opcode::widget_set_range, set_range);
  register_operation(opcode::widget_set_scroll, set_scroll);
  register_operation(opcode::widget_set_frame, set_frame);
  register_operation(opcode::widget_set_second_text, set_second_text);
  register_operation(opcode::widget_animate_colour, animate_colour);
  register_operation(opcode::widget_animate_alpha, animate_alpha);
  register_operation(opcode::widget_animate_highlight_colour, animate_highlight_colour);
  register_operation(opcode::widget_animate_highlight_alpha, animate_highlight_alpha);
  register_operation(opcode::widget_animate_size, animate_size);
  register_operation(opcode::widget_animate_position, animate_position);
  register_operation(opcode::widget_create_tableau_button, create_tableau_widget<true>);
  register_operation(opcode::widget_create_tableau_text, create_tableau_widget<false>);
  register_operation(opcode::widget_create_medium_button, create_medium_button);
}

}  // namespace hm
