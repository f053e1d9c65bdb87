/*
 * Builds the scene edit mode's tool window: the mode buttons, the objects page with the selected
 * object's numbers, scale inversion, the scene's instance list and the add-object chooser, the
 * ground brush settings, and a help window. The dialog keeps its own texts and list choices, while
 * the edits go into edit_mode_state and the mission. Work beyond the window, such as leaving,
 * flying the camera, clearing the ground or re-placing an instance, is asked of the caller through
 * edit_mode_dialog_actions, whose hooks may be unset. open must come before frame, which builds
 * the window on each call and returns false once it is closed.
 */
#include "editor/dialog/edit_mode_dialog.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "editor/mode/ai_mesh_tools.h"
#include "engine/core/text/text_format.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/item_kind.h"
#include "module/records/scene_prop.h"
#include "module/text/translation_table.h"
#include "platform/window/message_box.h"

namespace hm {

namespace {

// The two arrays match by index: class_choice picks both the combo's label and the object class,
// and is kept within 0 to 4.
constexpr const char* class_names[] = {"Scene Props", "Entry Point", "Item Kinds", "Plants", "Passage"};
constexpr std::int32_t class_values[] = {object_class::scene_prop, object_class::entry_point, object_class::item,
                                         object_class::plant, object_class::passage};

std::string number_text(float v) {
  char buffer[64];
  // "%3f" prints six decimals at a width of at least 3, so 1.5 shows as "1.500000".
  std::snprintf(buffer, sizeof buffer, "%3f", static_cast<double>(v));
  return buffer;
}

std::string fixed_text(float v, int digits) {
  char buffer[64];
  // Example: fixed_text(0.347f, 2) gives "0.35".
  std::snprintf(buffer, sizeof buffer, "%1.*f", digits, static_cast<double>(v));
  return buffer;
}

// An item kind as the player reads it: its translation, else its own name.
std::string item_kind_shown_name(const item_kind& k) { return translate_record_name(k.id, k.name).c_str(); }

// The labels of the two numbers of an object of that class.
void label_numbers_for_class(std::int32_t object_class, std::string& first, std::string& second) {
  // An entry point has a single number, so its second label is emptied and its field shows without
  // a label.
  if (object_class == prop_kind_entry) {
    first = "Entry No:";
    second.clear();
  } else if (object_class == prop_kind_passage) {
    first = "Entry No:";
    second = "Menu Item No:";
  } else {
    first = "Var No:";
    second = "Var2 No:";
  }
}

bool read_int(const std::string& text, long& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  if (begin == end) return false;
  const auto r = std::from_chars(begin, end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// A track bar of the dialog: the value it hands back stays in its range,
// whether dragged or typed (a typed number may lie anywhere).
bool ranged_slider(platform::tool_ui& ui, const char* label, int& value, int lo, int hi) {
  // Clamping before the slider shows a stored value outside the range at its edge; clamping after
  // limits a typed number.
  value = std::clamp(value, lo, hi);
  const bool changed = ui.slider(label, value, lo, hi);
  value = std::clamp(value, lo, hi);
  return changed;
}

}  // namespace

bool read_instance_number(const std::string& text, std::int32_t& out) {
  long v = 0;
  // Only 0 to 63 are accepted: "64", "-1" or "" fail, and the caller then clears the field.
  if (!read_int(text, v) || v < 0 || v >= 64) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

int read_colour_channel(std::string& text) {
  long v = 0;
  // An unreadable or negative entry reads 0 and anything above 255 reads 255. The text is
  // rewritten to the value it stands for, so "300" becomes "255", " 7" becomes "7" and "x" becomes
  // "0".
  if (!read_int(text, v) || v < 0) v = 0;
  if (v > 255) v = 255;
  const std::string held = std::to_string(v);
  if (text != held) text = held;
  return static_cast<int>(v);
}

void apply_scene_list_selection(edit_mode_state& s, const std::vector<std::uint8_t>& listed) {
  // Newly listed indices are appended, and the last of them becomes the primary. Only the first
  // 1024 flagged entries are looked at or counted.
  s.selected_instance = -1;
  std::size_t listed_count = 0;
  for (std::size_t i = 0; i < listed.size() && listed_count < 1024; ++i) {
    if (!listed[i]) continue;
    ++listed_count;
    const auto index = static_cast<std::uint32_t>(i);
    if (std::find(s.selection.begin(), s.selection.end(), index) == s.selection.end()) {
      s.selection.push_back(index);
      s.selected_instance = static_cast<std::int32_t>(index);
    }
  }
  // When the counts differ, unlisted entries are removed by moving the last one into their place,
  // so the order changes. Example: selection {2, 5, 7} with only 5 and 7 listed becomes {7, 5},
  // and since nothing was new the primary is 5.
  if (listed_count != s.selection.size()) {
    for (std::size_t k = 0; k < s.selection.size();) {
      const std::uint32_t index = s.selection[k];
      if (index < listed.size() && listed[index]) {
        ++k;
        continue;
      }
      s.selection[k] = s.selection.back();
      s.selection.pop_back();
    }
  }
  if (s.selected_instance == -1 && !s.selection.empty()) s.selected_instance = static_cast<std::int32_t>(s.selection.back());
}

void keep_only_primary(edit_mode_state& s) {
  s.selection.clear();
  // Collapses the selection to the primary alone, or to nothing when there is none.
  if (s.selected_instance >= 0) s.selection.push_back(static_cast<std::uint32_t>(s.selected_instance));
}

std::vector<std::uint8_t> scene_list_flags(const edit_mode_state& s, int instance_count) {
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(std::max(instance_count, 0)), 0);
  for (std::uint32_t index : s.selection) {
    // Indices past the instance count are ignored; a negative count gives an empty list.
    if (index < flags.size()) flags[index] = 1;
  }
  return flags;
}

std::string scene_object_display_name(const scene_prop_instance& p, const std::function<std::string(const char*)>& text) {
  std::string name;
  switch (p.kind) {
    case prop_kind_object:
      name = format_text(text("ui_prop_propname"), {p.name.c_str()});
      break;
    case prop_kind_entry:
      name = format_text(text("ui_entry_point_entrypointname"), {p.variation});
      break;
    case prop_kind_item:
    case prop_kind_spawned_item:
      // An item index outside the item kinds gives this fixed text, untranslated.
      if (p.id < 0 || p.id >= static_cast<int>(g_item_kinds.size())) return "INVALID ITEM";
      name = format_text(text("ui_item_itemname"), {item_kind_shown_name(g_item_kinds[static_cast<std::size_t>(p.id)])});
      break;
    case prop_kind_flora: {
      // A plant is named by the kind it is drawn as: the one of its name, or
      // the first when none has it; without flora kinds it is invalid.
      const int kind = find_flora_kind(p.name);
      if (kind < 0 || kind >= static_cast<int>(g_flora_kinds.size())) return "INVALID PLANT";
      name = format_text(text("ui_plant_plantname"), {g_flora_kinds[static_cast<std::size_t>(kind)].name.c_str()});
      break;
    }
    case prop_kind_passage:
      name = format_text(text("ui_passage_menu_item_passagename"), {p.variation_2});
      break;
    default:
      name = format_text(text("ui_unknown_unknownname"), {p.name.c_str()});
      break;
  }
  // Names are cut to 127 characters.
  if (name.size() > 127) name.resize(127);
  return name;
}

std::vector<object_kind_entry> object_kind_entries(std::int32_t object_class) {
  std::vector<object_kind_entry> out;
  switch (object_class) {
    case object_class::scene_prop:
      for (std::size_t i = 0; i < g_scene_prop_kinds.size(); ++i) {
        const std::string id = g_scene_prop_kinds[i].id.c_str();
        // The shown text is the id without its first four characters, so an id of four or fewer
        // gives an empty text; the kind is the position in g_scene_prop_kinds.
        out.push_back({id.size() > 4 ? id.substr(4) : std::string(), static_cast<std::int32_t>(i)});
      }
      break;
    case object_class::entry_point:
      // Entry points and passages offer a single entry of kind 0.
      out.push_back({"Entry Point", 0});
      break;
    case object_class::item:
      for (std::size_t i = 0; i < g_item_kinds.size(); ++i) {
        out.push_back({item_kind_shown_name(g_item_kinds[i]), static_cast<std::int32_t>(i)});
      }
      break;
    case object_class::plant:
      for (std::size_t i = 0; i < g_flora_kinds.size(); ++i) {
        out.push_back({g_flora_kinds[i].name.c_str(), static_cast<std::int32_t>(i)});
      }
      break;
    case object_class::passage:
      out.push_back({"Passage", 0});
      break;
    default:
      break;
  }
  return out;
}

const std::string& edit_mode_help_text() {
  // Built once on the first call; the lines are joined by CRLF with none after the last, and the
  // empty ones give blank lines.
  static const std::string text = [] {
    const char* lines[] = {
        "Common Keys",
        "-----------------",
        "Left Mouse Button: While pressed, mouse movements rotate",
        "the camera.",
        "H: Hides/unhides the highlights and user interface objects",
        "(Good for taking a screenshot).",
        "CTRL + Any movement key: Speeds up the camera",
        "movements, slows down the object movements.",
        "",
        "Edit Objects Mode",
        "----------------------",
        "Right Mouse Button: Selects objects.",
        "CTRL + Right Mouse Button: Selects multiple objects.",
        "Double Click on Scene Objects list: Selects the clicked",
        "object and moves the camera towards it.",
        "A,S,D,W: Moves the camera.",
        "C,F: Increases/decreases the height of the camera.",
        "G: While pressed, mouse movements move the selected",
        "object(s) parallel to the ground.",
        "T: While pressed, mouse movements increase/decrease the",
        "height of the selected object(s).",
        "X,Y,Z: While pressed, mouse movements rotate the selected",
        "object(s) with respect to the object's X, Y and Z axis.",
        "U: While pressed, mouse movements rotate the selected",
        "object(s) with respect to the \"Up\" axis of the world.",
        "R: Resets the selected object's rotation.",
        "B: Scale selected object.",
        "B + X: Scale selected object along X axis.",
        "B + Y: Scale selected object along Y axis.",
        "B + Z: Scale selected object along Z axis.",
        "Alt + B: Resets the selected object's scale.",
        "Delete: Deletes selected object(s).",
        "Space: Enables add object mode.",
        "",
        "Add Object Mode",
        "-------------------",
        "Right Mouse Button: Adds current object to scene.",
        "Space: Disables add object mode.",
        "T, U, X, Y, Z, R and B can also be used in this mode.",
        "",
        "Ground Elevate and Ground Paint Mode",
        "-----------------------------------------------",
        "Right Mouse Button: Elevates the ground up or down in",
        "\"Ground Elevate\" mode and paints the ground in \"Ground",
        "Paint\" mode.",
        "Midle Mouse Button: Clears the elevation in \"Ground Elevate\"",
        "mode and clears the paints in \"Ground Paint\" mode.",
        "",
        "Edit AI Mesh Mode",
        "---------------------",
        "Right Mouse Button: Selects AI mesh objects.",
        "CTRL + Right Mouse Button: Selects multiple AI mesh objects.",
        "1: Activates Vertex Editing Mode",
        "2: Activates Edge Editing Mode",
        "3: Activates Face Editing Mode",
        "G, T, X, Y, Z, B and Delete can also be used in this mode.",
        "",
        "Additional Help",
        "------------------",
        "- You can save your changes only when you leave the edit",
        "mode.",
        "",
        "- You can not undo your works, you can only discard changes",
        "while leaving the edit mode. So you should save your work",
        "occasionally by leaving the edit mode and re-entering it.",
        "",
        "- Scene files are located under [Current Module]\\SceneObj",
        "foler. When you save your changes, the related scene file",
        "under this folder will be updated.",
        "",
        "- Create AI Mesh button works only on outdoor scenes.",
    };
    std::string joined;
    for (const char* line : lines) {
      if (!joined.empty()) joined += "\r\n";
      joined += line;
    }
    return joined;
  }();
  return text;
}

// --- the window ---------------------------------------------------------------------------------

bool edit_mode_dialog::open(mission& m, edit_mode_state& s) {
  // The window is opened at 420 by 900 only if it is not open already; a failed open returns false
  // and changes nothing else.
  if (!window_.is_open() && !window_.open(title, 420, 900)) return false;
  (void)m;
  // A leave request left from before is dropped, and the kind list restarts at the first entry of
  // the current class.
  close_requested_ = false;
  fill_object_kind_list(s);
  return true;
}

void edit_mode_dialog::close() {
  // The help window closes together with the main one.
  help_window_.close();
  window_.close();
}

bool edit_mode_dialog::frame(mission& m, edit_mode_state& s, ai_mesh_tools* ai_tools, const edit_mode_dialog_actions& act) {
  if (!window_.is_open()) return false;
  // The returned flag says whether the main window is still open; build fills it on this call.
  const bool open = window_.frame([&](platform::tool_ui& ui) { build(ui, m, s, ai_tools, act); });
  if (help_window_.is_open()) {
    bool done = false;
    const bool help_open = help_window_.frame([&](platform::tool_ui& ui) {
      ui.text_view("##help", edit_mode_help_text(), {}, platform::tool_ui::no_scroll, -40.0f);
      done = ui.button("OK");
    });
    // Either OK or the help window's own close button shuts it.
    if (done || !help_open) help_window_.close();
  }
  // Leaving runs after the window has been built, not from inside the Close button, and only once
  // per click.
  if (close_requested_) {
    close_requested_ = false;
    if (act.leave) act.leave();
  }
  return open;
}

void edit_mode_dialog::fill_object_kind_list(edit_mode_state& s) {
  class_choice = std::clamp(class_choice, 0, 4);
  // The kinds are refilled and the choice reset, and the state's class and kind follow; an empty
  // list sets the kind to -1.
  kinds = object_kind_entries(class_values[class_choice]);
  kind_choice = 0;
  s.object_class = class_values[class_choice];
  s.object_kind = kinds.empty() ? -1 : kinds.front().kind;
}

void edit_mode_dialog::step_object_list(edit_mode_state& s, int delta) {
  if (kinds.empty()) return;
  // Steps stop at the ends: -1 at the first entry stays at the first.
  kind_choice = std::clamp(kind_choice + delta, 0, static_cast<int>(kinds.size()) - 1);
  s.object_kind = kinds[static_cast<std::size_t>(kind_choice)].kind;
}

void edit_mode_dialog::refresh_selected_object(const mission& m, const edit_mode_state& s, const vec3& preview_position,
                                               const std::function<std::string(const char*)>& text) {
  // With nothing to show the labels stay as they were.
  selected_texts shown;
  shown.first_label = selected.first_label;
  shown.second_label = selected.second_label;
  selected = shown;
  // In add-object mode the texts describe the object about to be placed: the preview point raised
  // by add_object_height and the add scale, with empty numbers.
  if (s.add_object_mode) {
    label_numbers_for_class(s.object_class, selected.first_label, selected.second_label);
    selected.name = "New Object";
    const vec3 at(preview_position.x, preview_position.y, preview_position.z + s.add_object_height);
    const float position[3] = {at.x, at.y, at.z};
    const float scale[3] = {s.add_object_scale.x, s.add_object_scale.y, s.add_object_scale.z};
    for (int i = 0; i < 3; ++i) {
      selected.position[i] = number_text(position[i]);
      selected.scale[i] = number_text(scale[i]);
    }
    return;
  }
  // A selection out of range leaves the emptied texts with the kept labels.
  if (s.selected_instance < 0 || s.selected_instance >= m.prop_instance_count()) return;
  const scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(s.selected_instance)];
  selected.name = scene_object_display_name(p, text);
  const float position[3] = {p.current_frame.origin.x, p.current_frame.origin.y, p.current_frame.origin.z};
  const float scale[3] = {p.scale.x, p.scale.y, p.scale.z};
  for (int i = 0; i < 3; ++i) {
    selected.position[i] = number_text(position[i]);
    selected.scale[i] = number_text(scale[i]);
  }
  selected.first = std::to_string(p.variation);
  selected.second = std::to_string(p.variation_2);
  label_numbers_for_class(p.kind, selected.first_label, selected.second_label);
}

void edit_mode_dialog::build(platform::tool_ui& ui, mission& m, edit_mode_state& s, ai_mesh_tools* ai_tools,
                             const edit_mode_dialog_actions& act) {
  mode_buttons(ui, s);
  // Close only sets a flag; frame acts on it after building.
  if (ui.button("Close")) close_requested_ = true;
  ui.same_line();
  // Help opens once; clicking again while it is open does nothing.
  if (ui.button("Help") && !help_window_.is_open()) help_window_.open(help_title, 480, 520);
  ui.separator();
  switch (s.edit_sub_mode) {
    case edit_sub_mode::objects:
      objects_controls(ui, m, s, act);
      break;
    case edit_sub_mode::ground_texture:
    case edit_sub_mode::ground_elevate:
    case edit_sub_mode::ground_colour:
      brush_controls(ui, s, act);
      break;
    case edit_sub_mode::ai_mesh:
      if (ai_tools) ai_tools->draw_controls(m, s, ui);
      else ui.text("The AI mesh editor is not available in this build.");
      break;
    default:
      break;
  }
}

void edit_mode_dialog::mode_buttons(platform::tool_ui& ui, edit_mode_state& s) {
  ui.text("Mode:");
  struct mode_button {
    const char* label;
    std::uint32_t mode;
  };
  const mode_button buttons[] = {{"Ground Texture Paint", edit_sub_mode::ground_texture},
                                 {"Ground Elevate", edit_sub_mode::ground_elevate},
                                 {"Ground Color Paint", edit_sub_mode::ground_colour},
                                 {"Edit Objects", edit_sub_mode::objects},
                                 {"Edit AI Mesh", edit_sub_mode::ai_mesh}};
  int column = 0;
  for (const mode_button& b : buttons) {
    // Two buttons to a row: Texture and Elevate, Colour and Objects, then AI Mesh alone.
    if (column++ % 2 == 1) ui.same_line();
    if (ui.radio(b.label, s.edit_sub_mode == b.mode)) s.edit_sub_mode = b.mode;
  }
}

void edit_mode_dialog::objects_controls(platform::tool_ui& ui, mission& m, edit_mode_state& s,
                                        const edit_mode_dialog_actions& act) {
  // primary is null when nothing valid is selected; number edits then clear their field.
  scene_prop_instance* primary = m.get_scene_prop_instance(s.selected_instance);
  ui.text("Selected Object");
  ui.text(selected.name.empty() ? std::string(" ") : selected.name);
  // An entry point's first number is its entry number, a passage's its
  // target entry point and its second its menu item; an entry point's second
  // number has no label.
  if (ui.edit_field(selected.first_label.c_str(), selected.first, 8, false)) {
    std::int32_t v = 0;
    // Only a valid number from 0 to 63 is stored and marks the scene changed; anything else
    // empties the field.
    if (primary && read_instance_number(selected.first, v)) {
      primary->variation = v;
      s.scene_changed = 1;
    } else {
      selected.first.clear();
    }
  }
  // "##second" gives the unlabelled field an id of its own.
  if (ui.edit_field(selected.second_label.empty() ? "##second" : selected.second_label.c_str(), selected.second, 8,
                    false)) {
    std::int32_t v = 0;
    if (primary && read_instance_number(selected.second, v)) {
      primary->variation_2 = v;
      s.scene_changed = 1;
    } else {
      selected.second.clear();
    }
  }
  const char* axes[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    ui.text(std::string("Scale ") + axes[i] + ": " + selected.scale[i] + "   Pos " + axes[i] + ": " + selected.position[i]);
    ui.same_line();
    const std::string invert = std::string("Invert##") + axes[i];
    // Invert flips the sign of one scale axis: the add scale in add-object mode, otherwise the
    // primary's scale. Example: x 1.2 becomes -1.2, which mirrors the object.
    if (ui.button(invert.c_str()) && (primary || s.add_object_mode)) {
      vec3& scale = s.add_object_mode || !primary ? s.add_object_scale : primary->scale;
      (i == 0 ? scale.x : i == 1 ? scale.y : scale.z) *= -1.0f;
      if (!s.add_object_mode && primary) {
        // A placed instance is re-placed with its new scale, and the caller is told which one
        // changed.
        primary->place_entity();
        if (act.instance_changed) act.instance_changed(s.selected_instance);
      }
      // The scene is marked changed in add-object mode as well.
      s.scene_changed = 1;
    }
  }
  // The scene's instances.
  std::vector<std::string> names;
  names.reserve(m.scene_prop_instances.size());
  for (const scene_prop_instance& p : m.scene_prop_instances) names.push_back(scene_object_display_name(p, act.text));
  std::vector<std::uint8_t> listed = scene_list_flags(s, m.prop_instance_count());
  const auto action = ui.list_box("##scene_objects", names, listed, true, 180.0f);
  // A plain change merges the list's flags into the selection; a double click also narrows it to
  // the primary and flies the camera there.
  if (action == platform::tool_ui::list_action::changed) {
    apply_scene_list_selection(s, listed);
    if (act.return_focus) act.return_focus();
  } else if (action == platform::tool_ui::list_action::double_clicked) {
    apply_scene_list_selection(s, listed);
    keep_only_primary(s);
    if (act.return_focus) act.return_focus();
    if (s.selected_instance >= 0 && act.fly_to) act.fly_to(s.selected_instance);
  }
  ui.separator();
  ui.text("Add Object");
  std::vector<std::string> classes(std::begin(class_names), std::end(class_names));
  if (ui.combo("##class", classes, class_choice)) fill_object_kind_list(s);
  ui.same_line();
  // Toggling either way resets the add scale to 1 and the add height to 0.
  bool adding = s.add_object_mode != 0;
  if (ui.checkbox("Add Object", adding)) {
    s.add_object_mode = adding ? 1 : 0;
    s.add_object_scale = vec3(1.0f, 1.0f, 1.0f);
    s.add_object_height = 0.0f;
  }
  std::vector<std::string> kind_names;
  kind_names.reserve(kinds.size());
  for (const object_kind_entry& k : kinds) kind_names.push_back(k.text);
  std::vector<std::uint8_t> chosen(kinds.size(), 0);
  if (kind_choice >= 0 && kind_choice < static_cast<int>(chosen.size())) chosen[static_cast<std::size_t>(kind_choice)] = 1;
  const auto kind_action = ui.list_box("##kinds", kind_names, chosen, false, 200.0f);
  if (kind_action != platform::tool_ui::list_action::none) {
    // The first flagged entry becomes the kind choice, which stays as it was when none is flagged;
    // a double click also sets place_at_stored_frame.
    const auto it = std::find(chosen.begin(), chosen.end(), std::uint8_t{1});
    if (it != chosen.end()) {
      kind_choice = static_cast<int>(it - chosen.begin());
      s.object_kind = kinds[static_cast<std::size_t>(kind_choice)].kind;
    }
    if (kind_action == platform::tool_ui::list_action::double_clicked) s.place_at_stored_frame = 1;
  }
  bool rotation = s.randomize_rotation != 0;
  if (ui.checkbox("Randomize Rotation", rotation)) s.randomize_rotation = rotation ? 1 : 0;
  bool scale = s.randomize_scale != 0;
  if (ui.checkbox("Randomize Scale", scale)) s.randomize_scale = scale ? 1 : 0;
}

void edit_mode_dialog::brush_controls(platform::tool_ui& ui, edit_mode_state& s, const edit_mode_dialog_actions& act) {
  // b picks this mode's entry in the brush arrays, so each mode keeps its own radius, weight and
  // hardness.
  const int b = s.brush_index();
  if (s.edit_sub_mode == edit_sub_mode::ground_texture) {
    if (ground_layer_names.empty()) {
      ui.text("This scene has no ground layers to paint.");
    } else {
      // The layer is clamped into the list before the combo, so a stale index still names a layer.
      s.paint_layer = std::clamp(s.paint_layer, 0, static_cast<int>(ground_layer_names.size()) - 1);
      ui.combo("Ground layer", ground_layer_names, s.paint_layer);
    }
  } else if (s.edit_sub_mode == edit_sub_mode::ground_elevate) {
    const char* actions[] = {"Up", "Down", "Smooth"};
    for (std::uint32_t i = 0; i < 3; ++i) {
      if (i > 0) ui.same_line();
      // The order 0 Up, 1 Down, 2 Smooth matches how the ground brush reads elevate_action.
      if (ui.radio(actions[i], s.elevate_action == i)) s.elevate_action = i;
    }
  }
  // The radius is truncated for the slider, so 12.7 shows as 12; it is written back only when the
  // slider changes.
  int radius = static_cast<int>(s.brush_radius[static_cast<std::size_t>(b)]);
  if (ranged_slider(ui, "Radius:", radius, 1, 100)) s.brush_radius[static_cast<std::size_t>(b)] = static_cast<float>(radius);
  ui.same_line();
  ui.text(fixed_text(s.brush_radius[static_cast<std::size_t>(b)], 0));
  // Weight shows as a rounded percent, so 0.347 shows as 35, and is written back only on a change,
  // as 0.35. The minimum of 1 keeps the weight above 0.
  int weight = static_cast<int>(s.brush_weight[static_cast<std::size_t>(b)] * 100.0f + 0.5f);
  if (ranged_slider(ui, "Weight:", weight, 1, 100)) s.brush_weight[static_cast<std::size_t>(b)] = static_cast<float>(weight) * 0.01f;
  ui.same_line();
  ui.text(fixed_text(s.brush_weight[static_cast<std::size_t>(b)], 2));
  // Hardness may be 0, and then the strength falls to nothing at the rim.
  int hardness = static_cast<int>(s.brush_hardness[static_cast<std::size_t>(b)] * 100.0f + 0.5f);
  if (ranged_slider(ui, "Hardness:", hardness, 0, 100)) {
    s.brush_hardness[static_cast<std::size_t>(b)] = static_cast<float>(hardness) * 0.01f;
  }
  ui.same_line();
  ui.text(fixed_text(s.brush_hardness[static_cast<std::size_t>(b)], 2));
  if (s.edit_sub_mode == edit_sub_mode::ground_colour) {
    const char* channels[] = {"##red", "##green", "##blue"};
    const char* edits[] = {"##red_edit", "##green_edit", "##blue_edit"};
    for (int i = 0; i < 3; ++i) {
      // Slider and text stay in step: the slider rewrites the text, and a typed text sets the
      // slider through read_colour_channel.
      if (ranged_slider(ui, channels[i], colour[i], 0, 255)) colour_text[i] = std::to_string(colour[i]);
      ui.same_line();
      if (ui.edit_field(edits[i], colour_text[i], 4, true)) colour[i] = read_colour_channel(colour_text[i]);
    }
    // 0.003921569 is 1/255, so 128 gives about 0.502.
    s.brush_colour = vec3(static_cast<float>(colour[0]), static_cast<float>(colour[1]), static_cast<float>(colour[2])) *
                     0.003921569f;
    // The swatch shows the chosen colour as ARGB with full alpha.
    ui.colour_swatch(0xFF000000u | (static_cast<std::uint32_t>(colour[0]) << 16) |
                     (static_cast<std::uint32_t>(colour[1]) << 8) | static_cast<std::uint32_t>(colour[2]));
  }
  // The tests run in order: the box shows only after a click, and clear_ground runs only on Yes
  // and when it is set.
  if (ui.button("Clear All") &&
      platform::show_message_box("Warning",
                                 "This action will clear all texture and height data of the terrain that are added "
                                 "manually. Are you sure?",
                                 platform::message_box_icon::warning,
                                 platform::message_box_buttons::yes_no) == platform::message_box_result::yes &&
      act.clear_ground) {
    act.clear_ground();
  }
}

}  // namespace hm
