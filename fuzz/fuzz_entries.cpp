#include "engine/app/recorded_input.h"
#include "fuzz/fuzz_entries.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/map/map_file.h"
#include "campaign/map/map_navigation.h"
#include "campaign/party/party_pool.h"
#include "campaign/save/save_format.h"
#include "campaign/save/save_slots.h"
#include "shell/launcher/launcher_picture.h"
#include "shell/state/idle_script_hosts.h"
#include "script/state/script_state.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "engine/settings/key_bindings.h"
#include "engine/settings/ruv_config.h"
#include "engine/text/font_details.h"
#include "platform/net.h"
#include "module/records/action_table.h"
#include "module/records/conversation_loader.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/records/game_menu.h"
#include "module/base/ini_table.h"
#include "module/records/item_kind.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/loading/module_info.h"
#include "module/records/module_mesh.h"
#include "module/base/module_text.h"
#include "module/media/music_player.h"
#include "module/records/particle_system.h"
#include "module/records/party_template.h"
#include "module/records/presentation_table.h"
#include "module/records/scene_prop.h"
#include "module/records/script_table.h"
#include "module/data/skeleton_bodies.h"
#include "module/media/face_code_text.h"
#include "module/media/skin.h"
#include "module/text/string_table.h"
#include "module/media/tableau_material.h"
#include "module/text/translation_table.h"
#include "module/records/trigger_loaders.h"
#include "module/troops/troop.h"
#include "module/records/world_records.h"
#include "platform/audio/audio_file.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/image_file.h"
#include "tools/map_source.h"
#include "tools/scene_object_list.h"
#include "tools/terrain_kinds_file.h"
#include "tools/tones.h"
#include "screens/character/character_file.h"
#include "platform/settings_store.h"
#include "render/scene/scene_objects.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/ground_paint.h"
#include "render/terrain/terrain_generator.h"
#include "script/debugger/script_debugger.h"
#include "script/debugger/watch_text.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"
#include "tests/support/png_read.h"

namespace hm::fuzz {
namespace {

namespace fs = std::filesystem;

// A private scratch folder for the readers that take a file name; the user
// settings folder points into it so options.dat and controls.dat are read from
// there. The folder goes with its name when the process ends: the one object
// owns both, so the clean-up never reads a name already destroyed.
class scratch_folder {
 public:
  scratch_folder() : path_(fs::temp_directory_path() / ("hoofmarch_fuzz_" + std::to_string(getpid()))) {
    fs::create_directories(path_ / "Hoofmarch");
    setenv("XDG_DATA_HOME", path_.c_str(), 1);
    // The save slots lie in the documents folder.
    setenv("XDG_DOCUMENTS_DIR", path_.c_str(), 1);
  }
  ~scratch_folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& scratch() {
  static const scratch_folder folder;
  return folder.path();
}

std::string write_scratch(const char* name, const std::uint8_t* data, std::size_t size) {
  const fs::path p = scratch() / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return p.string();
}

// The resources the sample data defines (meshes, bodies, skeletons, materials),
// loaded once into the global resource manager, so that the module loaders'
// lookups of them succeed and the fuzzers reach past them.
void load_sample_resources() {
  static const bool loaded = [] {
    install_mesh_hooks(g_resource_manager);
    const fs::path data = fs::path(HOOFMARCH_SOURCE_DIR) / "data";
    const fs::path core = data / "CommonRes";
    const fs::path sample = data / "Modules" / "Sample" / "Resource";
    // In the order the game loads them: what a file names must come first.
    const fs::path files[] = {core / "core_shaders.trf",        core / "core_textures.trf",
                              core / "core_materials.trf",      core / "core_ui_meshes.trf",
                              core / "core_pictures.trf",       sample / "sample_materials.trf",
                              sample / "sample_meshes.trf",     sample / "sample_bodies.trf",
                              sample / "sample_skeletons.trf",  sample / "sample_props.trf",
                              sample / "sample_faces.trf"};
    for (const fs::path& file : files) {
      scoped_fatal_throw fatal_is_reported;
      try {
        text_reader r;
        if (r.open(file.string())) g_resource_manager.read_resource_file(r);
      } catch (const fatal_error& error) {
        std::fprintf(stderr, "fuzz set-up: %s: %s\n", file.c_str(), error.what());
      }
    }
    engine_log().clear();
    return true;
  }();
  (void)loaded;
}

std::string text_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

outcome read() { return {}; }
outcome refused(std::string reason) { return {true, std::move(reason)}; }
// A reader's own yes or no, with the reason it gives for a no. The reader
// runs before the call: where it fills the reason, the order in which a
// call's arguments are worked out is not fixed.
outcome verdict(bool accepted, std::string reason) { return accepted ? read() : refused(std::move(reason)); }

outcome tga(const std::uint8_t* data, std::size_t size) {
  platform::gpu::image img;
  std::string error;
  const bool accepted = platform::gpu::read_tga(data, size, img, error);
  return verdict(accepted, error);
}

outcome bmp(const std::uint8_t* data, std::size_t size) {
  launcher_picture picture;
  std::string error;
  const bool accepted = read_bmp(data, size, picture, error);
  return verdict(accepted, error);
}

outcome png(const std::uint8_t* data, std::size_t size) {
  return verdict(test::decode_png(data, size).has_value(), "not a PNG picture the game reads");
}

// A module's Sounds/tones.txt as make_module and make_sounds read it.
outcome tone_list(const std::uint8_t* data, std::size_t size) {
  std::vector<tools::tone> tones;
  std::string error;
  const bool accepted = tools::read_tone_list(write_scratch("tones.txt", data, size), tones, error);
  return verdict(accepted, error);
}

outcome dds(const std::uint8_t* data, std::size_t size) {
  platform::gpu::image img;
  std::string error;
  if (!platform::gpu::read_dds(data, size, img, error)) return refused(error);
  if (!img.levels.empty()) {
    platform::gpu::decode_level(img.fmt, img.width, img.height, img.levels[0].data(), img.levels[0].size());
  }
  return read();
}

// A broken resource file ends in the engine's fatal error.
outcome resource_file(stream& s) {
  resource_manager manager;
  install_mesh_hooks(manager);
  manager.read_resource_file(s);
  return read();
}

outcome brf(const std::uint8_t* data, std::size_t size) {
  binary_reader r;
  r.open_memory("fuzz.brf", data, size);
  return resource_file(r);
}

outcome trf(const std::uint8_t* data, std::size_t size) {
  text_reader r;
  r.open_memory("fuzz.trf", data, size);
  return resource_file(r);
}

// Values of every kind in an order the input's first byte chooses.
void read_values(stream& s, std::uint8_t order) {
  for (int i = 0; i < 64; ++i) {
    switch ((order + i) % 8) {
      case 0: { std::int32_t v; s.read_int(v); break; }
      case 1: { float v; s.read_float(v); break; }
      case 2: { ruv_string v; s.read_string(v); break; }
      case 3: { std::uint64_t v; s.read_u64(v); break; }
      case 4: { std::int64_t v; s.read_i64(v); break; }
      case 5: { bool v; s.read_bool(v); break; }
      case 6: { char v; s.read_char(v); break; }
      case 7: {
        binary_writer nested;
        s.read_stream(nested);
        break;
      }
    }
  }
}

// The input's first byte chooses the order of the values; the stream's
// fatal error ends the reading of a short or broken one.
outcome binary_stream_values(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return refused("no input");
  binary_reader r;
  r.open_memory("fuzz.bin", data + 1, size - 1);
  read_values(r, data[0]);
  return read();
}

outcome text_stream_values(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return refused("no input");
  text_reader r;
  r.open_memory("fuzz.txt", data + 1, size - 1);
  read_values(r, data[0]);
  return read();
}

outcome options(const std::uint8_t* data, std::size_t size) {
  write_scratch("Hoofmarch/options.dat", data, size);
  game_options o;
  return verdict(read_options(o), "options.dat is incomplete");
}

outcome controls(const std::uint8_t* data, std::size_t size) {
  write_scratch("Hoofmarch/controls.dat", data, size);
  key_bindings k;
  return verdict(load_controls(k), "not a controls file: the defaults stand");
}

// Every line is read, or passed over; there is no refusing the file.
outcome ruv_config_file(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (!file) return refused("no input");
  ruv_config c;
  set_ruv_config_defaults(c);
  read_ruv_config(c, file);
  std::fclose(file);
  return read();
}

// A version server's answer: split into status and body, then the version
// number its body starts with.
outcome http_answer(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  platform::http_response out;
  const bool parsed = platform::parse_http_response(answer, out);
  if (parsed) platform::leading_decimal(out.body);
  platform::leading_decimal(answer);
  return verdict(parsed, "not an HTTP answer");
}

outcome settings_store_file(const std::uint8_t* data, std::size_t size) {
  platform::settings_store store(write_scratch("settings", data, size));
  return verdict(store.load(), "the settings file cannot be read");
}

outcome effect(const std::uint8_t* data, std::size_t size) {
  platform::gpu::effect_source source;
  std::string error;
  const bool accepted = platform::gpu::parse_effect_source(text_of(data, size), source, error);
  return verdict(accepted, error);
}

outcome recorded_input_file(const std::uint8_t* data, std::size_t size) {
  std::vector<recorded_input_event> events;
  std::vector<recorded_setting> settings;
  recorded_input_error error;
  if (!parse_recorded_input(text_of(data, size), events, settings, error))
    return refused("line " + std::to_string(error.line) + ": " + error.message);
  // Replaying every frame of a parsed file stays within the devices' tables,
  // with the window's events and the device lines handed to a host, and a
  // sleeping program woken now and then.
  struct counting_host final : recorded_host {
    std::size_t calls = 0;
    void deliver_window_event(const platform::window_event&) override { ++calls; }
    void lose_device() override { ++calls; }
    void regain_device() override { ++calls; }
  } host;
  recorded_input replay(std::move(events));
  replay.set_host(&host);
  std::array<std::uint8_t, platform::key_code_count> keys{};
  platform::mouse_report report;
  for (std::uint32_t frame = 1; !replay.finished() && frame < 4096; ++frame) {
    if (frame % 7 == 0) replay.wake_host();
    replay.advance_to(frame);
    replay.keyboard().read_state(keys);
    replay.mouse().read_state(report);
  }
  replay.advance_to(std::numeric_limits<std::uint32_t>::max());
  return read();
}

outcome font(const std::uint8_t* data, std::size_t size) {
  font_details f;
  read_font_details(f, write_scratch("font_data.xml", data, size).c_str());
  return read();
}

outcome skeleton_bodies(const std::uint8_t* data, std::size_t size) {
  load_skeleton_bodies_from_text(text_of(data, size).c_str());
  return read();
}

// A character file of the player's data folder: read as key and value lines,
// applied to a character, and the text taken as a typed name for the file.
outcome character_file(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (!file) return refused("no input");
  ini_table table;
  read_ini_file(table, file);
  std::fclose(file);
  troop t;
  t.name = ruv_string("Fuzzed");
  import_character(t, table);
  (void)write_character_text(t);
  (void)safe_character_file_name(std::string_view(reinterpret_cast<const char*>(data), size));
  return read();
}

outcome module_ini(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (!file) return refused("no input");
  ini_table table;
  read_ini_file(table, file);
  std::fclose(file);
  process_module_info(table, [](const ruv_string&, bool) {});
  return read();
}

// The module system's source files the script debugger reads: the script
// list, each listed script's statements and their annotated texts.
outcome script_sources(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names = parse_script_ids(text);
  names.push_back("first_script");
  if (names.size() > 4) names.resize(4);
  statement_block block;
  for (int i = 0; i < 3; ++i) {
    append_operation(block, single_operation(2133, {make_operand(operand_tag::reg, 1),
                                                     make_operand(operand_tag::local_variable, 2), -1}));
  }
  std::int64_t locals[script_local_count] = {};
  for (std::string& name : names) {
    if (name.rfind("script_", 0) == 0) name.erase(0, 7);
    list_script_statements(text, name);
    block.name = ruv_string(std::string_view("script: " + name));
    for (int statement = 0; statement < 5; ++statement) {
      std::size_t start = 0, end = 0;
      debugger_watch_text(text, block, locals, statement, start, end);
    }
  }
  return read();
}

outcome statement_block_text(const std::uint8_t* data, std::size_t size) {
  text_reader r;
  r.open_memory("fuzz.txt", data, size);
  statement_block block;
  // A broken block's fatal error is caught here rather than by the caller, so
  // what it leaves of the block is read too: every operation's parameters and
  // the one past its count, all inside the block's own storage.
  outcome result;
  try {
    scoped_fatal_throw fatal_is_caught_here;
    load_statement_block(block, r);
  } catch (const fatal_error& error) {
    result = refused(error.what());
  }
  // Every parameter is touched; their sum wraps, as the values are the
  // file's own and may be anything.
  std::uint64_t sum = 0;
  for (const operation& op : block.operations) {
    const operation_view view = block.view(op);
    for (int p = 0; p <= view.param_count; ++p) sum += static_cast<std::uint64_t>(view.param(p));
  }
  const statement_block copy = block;
  volatile std::uint64_t kept = sum + static_cast<std::uint64_t>(copy.count());
  static_cast<void>(kept);
  return result;
}

// A module text with its "{...}" tokens and carets, shown through the
// engine's own token expander over the script state.
outcome text_format(const std::uint8_t* data, std::size_t size) {
  const ruv_string text(std::string_view(reinterpret_cast<const char*>(data), size));
  const ruv_string shown = format_text(text);
  static_cast<void>(shown);
  return read();
}

// The module's text files: the first byte chooses the loader. Each reads the
// file as the module's loading does, header included where it has one.
outcome module_text(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return refused("no input");
  load_sample_resources();
  text_reader r;
  r.open_memory("fuzz.txt", data + 1, size - 1);
  const auto with_header = [&r]() -> text_reader& {
    read_module_header(r);
    return r;
  };
  switch (data[0] % 32) {
    case 0: { script_table t; load_scripts(t, r); break; }
    case 1: { string_table t; load_module_strings(t, with_header()); break; }
    case 2: { string_table t; load_quick_strings(t, r); break; }
    case 3: { std::vector<game_menu> t; load_record_table(with_header(), t, "menus", load_game_menus); break; }
    case 4: { std::vector<map_icon> t; read_map_icons_header(r); load_map_icon_table(t, r); break; }
    case 5: { std::vector<mission_template> t; load_record_table(with_header(), t, "mission templates", load_mission_templates); break; }
    case 6: { module_mesh_table t; load_module_meshes(t, r); break; }
    case 7: { particle_system_table t; load_particle_systems(t, with_header()); break; }
    case 8: { std::vector<party_template> t; load_record_table(with_header(), t, "party templates", load_party_templates); break; }
    case 9: { presentation_table t; load_presentations(t, r); break; }
    case 10: { std::vector<scene_prop> t; load_scene_props(t, r); break; }
    case 11: { tableau_material_table t; load_tableau_materials(t, r); break; }
    case 12: { std::vector<item_kind> t; load_item_kinds(t, r); break; }
    case 13: { music_player p; load_music(p, r); break; }
    case 14: { trigger_list t; load_triggers(t, with_header(), ruv_string("fuzz")); break; }
    case 15: { action_table t; read_action_table(r, t); break; }
    case 16: { std::vector<troop> t; load_record_table(with_header(), t, "troops", [](troop& x, text_reader& in) { x.read(in); }); break; }
    case 17: { game g; read_factions(g, with_header()); break; }
    case 18: { game g; read_scenes(g, with_header()); break; }
    case 19: { std::vector<quest> t; load_record_table(with_header(), t, "quests", [](quest& x, text_reader& in) { x.read(in); }); break; }
    case 20: { std::array<skill, skill_count> t; load_skills(t, r); break; }
    case 21: { party_pool p; p.read(with_header(), 8); break; }
    case 22: { skin_table t; read_skins(t, with_header()); break; }
    case 23: { sound_manager m; load_sounds(m, with_header(), 1, scratch().string() + "/"); break; }
    case 24: { simple_trigger_list t; load_simple_triggers(t, with_header(), ruv_string("fuzz"), 2); break; }
    default: { conversation c; load_dialogs(c, with_header()); break; }
  }
  return read();
}

// conversation.txt after its header.
outcome conversation_text(const std::uint8_t* data, std::size_t size) {
  text_reader r;
  r.open_memory("conversation.txt", data, size);
  read_module_header(r);
  conversation c;
  load_dialogs(c, r);
  return read();
}

// A scene-object file, against a few scene-prop kinds. The file is read or
// refused; the two blobs it carries are read as the mission set-up reads
// them, which passes over a broken one.
outcome scene_objects_file(const std::uint8_t* data, std::size_t size) {
  static const std::vector<scene_prop_kind_ref> kinds = {
      {ruv_string("spr_barrel"), 0}, {ruv_string("spr_door"), 500}, {ruv_string("spr_tree"), 0}};
  binary_reader r;
  r.open_memory("fuzz.sco", data, size);
  scene_objects scene;
  read_scene_objects(r, scene, 0, kinds, "fuzz");
  // The two blobs the file carries, as the mission set-up reads them.
  binary_reader graph_blob;
  graph_blob.open_memory("fuzz.sco navigation graph", scene.ai_mesh_data.data(), scene.ai_mesh_data.size());
  ai_mesh graph;
  if (graph.read(graph_blob, "fuzz")) graph.link_edges_to_faces();
  binary_reader paint_blob;
  paint_blob.open_memory("fuzz.sco ground paint", scene.ground_paint_data.data(), scene.ground_paint_data.size());
  if (!scene.ground_paint_data.empty()) {
    ground_paint paint;
    read_ground_paint(paint_blob, paint, {ruv_string("gray_stone"), ruv_string("snow")});
  }
  return read();
}

// A translation file's lines, then lookups of what it may have defined. A
// line that is no translation is passed over.
outcome translations(const std::uint8_t* data, std::size_t size) {
  translation_table table;
  const std::string contents = text_of(data, size);
  table.read_translation_lines(contents);
  table.find_translation(contents.substr(0, contents.find('|')));
  table.get_string_by_id("ui_value_money");
  return read();
}

// A terrain code in its text form, as a scene record or the terrain screen
// gives it: read, printed in the form scenes are kept in, which must read
// back to the same code, and the sizes generation would take from it, which
// must lie in the generator's range. The terrain itself is not generated:
// even the smallest takes tens of milliseconds under the sanitizers, which
// held this target to a dozen inputs a second; generation is tested on the
// codes of the tests and the sample's scenes.
outcome terrain_code_text(const std::uint8_t* data, std::size_t size) {
  static terrain_generator& generator = *new terrain_generator;
  terrain_code& code = generator.code;
  code.parse(text_of(data, size));
  const std::string printed = code.to_string();
  terrain_code again;
  again.parse(printed);
  if (printed.size() != 50 || again.words != code.words) std::abort();
  std::int32_t vertices_x = 0, vertices_y = 0;
  generator.planned_vertex_counts(vertices_x, vertices_y);
  if (vertices_x < terrain_min_cells + 1 || vertices_x > terrain_max_cells + 1 || vertices_y < terrain_min_cells + 1 ||
      vertices_y > terrain_max_cells + 1)
    std::abort();
  (void)terrain_region_name(code.region_type());
  return read();
}

// A face code typed or pasted by a player: refused, or read into words whose
// texts read back to the same words, and whose face on a skin of every size
// codes and decodes again without leaving the fields' ranges.
outcome face_code_text(const std::uint8_t* data, std::size_t size) {
  face_code code{};
  if (!parse_face_code(text_of(data, size), code)) return refused("not a face code");
  face_code again{};
  if (!parse_face_code(face_code_clipboard_text(code), again) || again != code) std::abort();
  if (!parse_face_code(face_code_display_text(code), again) || again != code) std::abort();
  skin s;
  s.hair_groups.assign(static_cast<std::size_t>(size % (max_skin_hair_meshes + 1)), nullptr);
  s.beards.resize(size % (max_skin_beards + 1));
  s.face_textures.resize(size % (max_skin_face_textures + 1));
  s.hair_textures.assign(size % (max_skin_hair_textures + 1), ruv_string("hair"));
  s.face_keys.resize(size % (face_morph_slots + 1));
  const face_state f = decode_face_code(code, s, 0);
  if (f.hair >= static_cast<int>(s.hair_groups.size()) || f.beard >= static_cast<int>(s.beards.size()) ||
      f.hair < -1 || f.beard < -1 || f.face_texture < 0 || f.hair_material < 0)
    std::abort();
  if (decode_face_code(encode_face_code(f, s), s, 0).hair != f.hair) std::abort();
  return read();
}

// The game's Data files: the first byte chooses the reader.
outcome data_files(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return refused("no input");
  load_sample_resources();
  text_reader r;
  r.open_memory("fuzz.txt", data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: { std::array<item_modifier, item_modifier_count> t; read_item_modifiers(r, t); break; }
    case 1: { std::vector<flora_kind> t; read_flora_kinds(r, t); break; }
    case 2: { std::array<ground_spec, ground_spec_count> t; read_ground_specs(r, t); break; }
    case 3: { std::vector<skybox> t; read_skyboxes(r, t); break; }
    default: { std::array<mission_type, mission_type_count> t; read_mission_types(r, t); break; }
  }
  return read();
}

// The party pool in the short form of the module's parties.txt (after its
// header), with eight troops.
outcome parties(const std::uint8_t* data, std::size_t size) {
  text_reader r;
  r.open_memory("parties.txt", data, size);
  party_pool pool;
  pool.read(r, 8);
  return read();
}

// The shape of the world a saved game is read into: its table sizes and
// which troops are heroes.
struct save_world_shape {
  int troops;
  std::vector<int> heroes;
  int factions;
  int scenes;
  int quests;
  int triggers;
  int simple_triggers;
  int party_templates;
  int item_kinds;
};

void read_save_into(const save_world_shape& shape, const std::uint8_t* data, std::size_t size) {
  game g;
  g.troops.resize(static_cast<std::size_t>(shape.troops));
  for (const int hero : shape.heroes) g.troops[static_cast<std::size_t>(hero)].flags = troop_flag::hero;
  g.factions.resize(static_cast<std::size_t>(shape.factions));
  for (int i = 0; i < shape.scenes; ++i) g.scenes.push_back(std::make_unique<scene>());
  g.quests.resize(static_cast<std::size_t>(shape.quests));
  g.triggers.triggers.resize(static_cast<std::size_t>(shape.triggers));
  g.simple_triggers.triggers.resize(static_cast<std::size_t>(shape.simple_triggers));
  g_party_templates.assign(static_cast<std::size_t>(shape.party_templates), party_template{});
  g_item_kinds.assign(static_cast<std::size_t>(shape.item_kinds), item_kind{});
  campaign_game c(g);
  g.parties = &c;
  binary_reader r;
  r.open_memory("sg00.sav", data, size);
  save_header header;
  read_save_header(header, r);
  read_game_state(g, c, r);
}

// A saved game read into two worlds. A small one: five troops (the first a
// hero), three factions, two scenes, two quests, two triggers, a simple
// trigger, two party templates and three item kinds. Then one shaped as the
// sample module (eleven troops, heroes 0, 5 and 9, six scenes; room to spare
// in the tables a save may fill only in part), so a whole save of the sample
// is read to its end. A save is read when the world it was made for takes
// it; refused, with both reasons, when neither does. Then the slot list.
outcome save_game_file(const std::uint8_t* data, std::size_t size) {
  std::string small_world;
  try {
    read_save_into({5, {0}, 3, 2, 2, 2, 1, 2, 3}, data, size);
  } catch (const fatal_error& error) {
    small_world = error.what();
  }
  std::string sample_world;
  try {
    read_save_into({11, {0, 5, 9}, 8, 6, 4, 8, 32, 8, 16}, data, size);
  } catch (const fatal_error& error) {
    sample_world = error.what();
  }
  // The save and load window's list reads each slot file's header alone,
  // a broken one too.
  const fs::path slot = slot_file_path("fuzz", 0);
  fs::create_directories(slot.parent_path());
  std::ofstream(slot, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  save_slot_entries slots;
  read_save_slot_headers(slots, "fuzz", 0, "Day %d, %d:%d%d");
  if (small_world.empty() || sample_world.empty()) return read();
  return refused("the small world: " + small_world + "; the sample's: " + sample_world);
}

// The world map's map.txt: read, linked and prepared for movement, then the
// face under a few points and a path between the first and last faces.
outcome map_text(const std::uint8_t* data, std::size_t size) {
  world_map m;
  map_file_error error;
  if (!parse_map_text(text_of(data, size), m, error))
    return refused("line " + std::to_string(error.line) + ": " + error.message);
  m.link_records();
  init_map(m);
  for (const map_vertex& v : m.vertices) {
    const int face = m.find_face_at(v.x + 0.01f, v.y + 0.01f);
    if (face >= 0) (void)m.height_at(face, v.x, v.y);
  }
  if (m.faces.empty()) return read();
  map_path_result path;
  const int last = m.face_count() - 1;
  search_map_path(m, 0, last, m.faces.back().centre.x, m.faces.back().centre.y, 10000.0f, path);
  walk_straight(m, 0, m.faces[0].centre.x, m.faces[0].centre.y, last, m.faces.back().centre.x,
                m.faces.back().centre.y, 0xFFFFFFFFu, 200);
  return read();
}

// A module's map_source.txt as make_map turns it into the map.txt it writes
// (into the scratch folder), read back as the game reads it.
outcome map_source(const std::uint8_t* data, std::size_t size) {
  std::string summary;
  const std::string error =
      tools::make_map_file(write_scratch("map_source.txt", data, size), (scratch() / "map.txt").string(), summary);
  return verdict(error.empty(), error);
}

// The list make_scene_objects turns into a scene's ".sco" file, read line by
// line as the tool reads it, against the sample data's flora and ground kinds
// (read once), up to its first fault. What the tool then makes of the lines
// (terrains generated, navigation grids laid, objects set on the ground)
// takes tens of milliseconds an input at the least, which held this target
// to a few inputs a second: the making is tested on the sample's own lists.
outcome scene_object_list(const std::uint8_t* data, std::size_t size) {
  struct sample_kinds {
    terrain_module_data kinds;
    std::vector<std::string> flora_names;
  };
  static const sample_kinds sample = [] {
    sample_kinds k;
    if (!read_kinds((fs::path(HOOFMARCH_SOURCE_DIR) / "data").string(), k.kinds, &k.flora_names)) std::abort();
    return k;
  }();
  std::istringstream lines(text_of(data, size));
  std::string text;
  tools::scene_list_detail::list_line line;
  std::string fault;
  for (int number = 1; std::getline(lines, text); ++number) {
    if (!tools::scene_list_detail::read_list_line(text, sample.kinds, sample.flora_names, line, fault) &&
        !fault.empty())
      return refused("line " + std::to_string(number) + ": " + fault);
  }
  return read();
}

// The flora and ground kinds the content tools read from a data folder's
// Data/flora_kinds.txt and Data/ground_specs.txt: the first byte chooses which
// of the two is the input, the other is the sample data's.
outcome terrain_kinds(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return refused("no input");
  const fs::path folder = scratch() / "kinds";
  fs::create_directories(folder / "Data");
  const fs::path sample = fs::path(HOOFMARCH_SOURCE_DIR) / "data" / "Data";
  const bool flora = (data[0] & 1) == 0;
  const char* input = flora ? "flora_kinds.txt" : "ground_specs.txt";
  const char* other = flora ? "ground_specs.txt" : "flora_kinds.txt";
  std::ofstream(folder / "Data" / input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  fs::copy_file(sample / other, folder / "Data" / other, fs::copy_options::overwrite_existing);
  terrain_module_data kinds;
  std::vector<std::string> names;
  return verdict(read_kinds(folder.string(), kinds, &names), "the flora and ground kinds cannot be read");
}

outcome sound(const std::uint8_t* data, std::size_t size) {
  platform::decoded_sound out;
  return verdict(platform::decode_sound_file(write_scratch("sound.ogg", data, size), (size & 1) != 0, out),
                 "not a sound the game plays");
}

// A text from the language files as the widgets show it: decoded, laid out in a
// label that sizes itself to it, fitted on a button and in a combo box, and
// typed into a text box a byte a character (those below 32 as its keys).
outcome widget_text(const std::uint8_t* data, std::size_t size) {
  load_sample_resources();
  static font_details font;
  g_ui_manager.default_font = &font;
  const std::string text = text_of(data, size);
  std::int32_t codes[64];
  decode_utf8(text, codes, 64);
  {
    widget label;
    label.set_size({0.3f, 0.05f});
    label.text_flags |= ui_text_flag::size_to_text;
    label.set_text(ruv_string(text));
    medium_button button;
    button.set_size({0.2f, 0.04f});
    button.set_text(ruv_string(text));
    combobox box;
    box.add_item(ruv_string(text));
    box.set_value(static_cast<std::int32_t>(size));
    text_box entry;
    entry.handle_event(ui_event::press);
    for (const char ch : text) {
      const auto c = static_cast<std::int32_t>(static_cast<unsigned char>(ch));
      g_ui_manager.typed_character = c < 32 ? c : c | (c << 4);
      entry.handle_event(ui_event::character);
    }
  }
  g_ui_manager.typed_character = -1;
  g_ui_manager.clear();
  g_ui_manager.release_meshes();
  g_ui_manager.default_font = nullptr;
  return read();
}

// The script engine's neighbours as the program has them before a game: a
// reader that expands a module text's tokens (the player's name) asks them.
void install_program_hosts() {
  static idle_script_hosts hosts;
}

}  // namespace

const std::vector<entry>& entries() {
  static const std::vector<entry> all = {
      {"tga", tga},
      {"bmp", bmp},
      {"png", png},
      {"tone_list", tone_list},
      {"dds", dds},
      {"brf", brf},
      {"trf", trf},
      {"binary_stream", binary_stream_values},
      {"text_stream", text_stream_values},
      {"options", options},
      {"controls", controls},
      {"ruv_config", ruv_config_file},
      {"settings_store", settings_store_file},
      {"http_answer", http_answer},
      {"effect", effect},
      {"font", font},
      {"skeleton_bodies", skeleton_bodies},
      {"module_ini", module_ini},
      {"statement_block", statement_block_text},
      {"script_sources", script_sources},
      {"text_format", text_format},
      {"module_text", module_text},
      {"data_files", data_files},
      {"sound", sound},
      {"parties", parties},
      {"save_game", save_game_file},
      {"map_text", map_text},
      {"conversation", conversation_text},
      {"scene_objects", scene_objects_file},
      {"translations", translations},
      {"terrain_code", terrain_code_text},
      {"face_code", face_code_text},
      {"widget_text", widget_text},
      {"recorded_input", recorded_input_file},
      {"character_file", character_file},
      {"map_source", map_source},
      {"scene_object_list", scene_object_list},
      {"terrain_kinds", terrain_kinds},
  };
  return all;
}

std::optional<outcome> run_entry(std::string_view name, const std::uint8_t* data, std::size_t size) {
  install_program_hosts();
  for (const entry& e : entries()) {
    if (name != e.name) continue;
    scoped_fatal_throw fatal_is_a_clean_end;
    outcome result;
    try {
      result = e.run(data, size);
    } catch (const fatal_error& error) {
      result = refused(error.what());
    }
    // Set to see where each seed stops, when checking that a seed reaches
    // deep into its reader.
    static const bool verbose = std::getenv("HOOFMARCH_FUZZ_VERBOSE") != nullptr;
    if (verbose && result.refused) std::fprintf(stderr, "%s: refused: %s\n", e.name, result.reason.c_str());
    // The log is not open here: what the readers wrote to it is kept in memory,
    // which must not grow over millions of inputs.
    engine_log().clear();
    return result;
  }
  return std::nullopt;
}

}  // namespace hm::fuzz
