/*
 * Checks the references that the loaded module's records make into other tables, into the resource
 * manager and into sound and music files, and turns each bad one into a module_finding placed on
 * its record's line in the module file. A record_checker is made for each file. It keeps the block
 * and the line of the record last named by record(), and every error, warning or past call after
 * that is filed under that record. Each check builds `target`s from the current table counts,
 * walks one table and reports indexes that fall outside their target. find_record_mistakes runs
 * all of these checks in a fixed order. find_party_mistakes checks the parties of a pool, and
 * find_load_warnings turns the loader's "WARNING:" log lines into findings.
 */
#include "tools/module_record_findings.h"

#include <cstdlib>
#include <string>

#include "campaign/party/party.h"
#include "campaign/party/party_pool.h"
#include "engine/audio/sound_manager.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/resource.h"
#include "engine/resource/resource_manager.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/base/module_text.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/media/music_player.h"
#include "module/media/skin.h"
#include "module/media/tableau_material.h"
#include "module/records/game_menu.h"
#include "module/records/item_kind.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/records/module_mesh.h"
#include "module/records/particle_system.h"
#include "module/records/party_template.h"
#include "module/records/presentation_table.h"
#include "module/troops/troop.h"
#include "script/dialog/conversation.h"
#include "script/host/party_flags.h"
#include "platform/fs.h"
#include "tools/module_file_lines.h"

namespace hm::tools {

namespace {


// A table another record points into: "troops.txt holds 11 troops".
struct target {
  // The file named in the message, for example "troops.txt".
  const char* file;
  // The plural used in the message. When count is 1, singular() trims it.
  const char* plural;
  // The number of records in the table, so valid indexes run from 0 to count - 1. A count of 0 or
  // less makes every index past the table.
  int count;
};

// The one record of a table's kind: "troops" gives "troop", "meshes" "mesh".
std::string singular(std::string_view plural) {
  // The suffix test is made on the whole string, so only the last word changes: "meshes" gives
  // "mesh", "troops" gives "troop", and "item kinds" gives "item kind".
  if (plural.ends_with("shes")) plural.remove_suffix(2);
  else if (plural.ends_with("s")) plural.remove_suffix(1);
  return std::string(plural);
}

// "<what> 77 is past the table: troops.txt holds 11 troops (0 to 10)"
std::string past_text(const std::string& what, long long value, const target& t) {
  // With an empty table there is no range to show. For example, troop 5 against a count of 0 gives
  // "troop 5 is past the table: troops.txt holds no troops".
  if (t.count <= 0) return format("%s %lld is past the table: %s holds no %s", what.c_str(), value, t.file, t.plural);
  // A count of 1 reads "holds 1 troop (0 to 0)". Any other count keeps the plural.
  const std::string kind = t.count == 1 ? singular(t.plural) : std::string(t.plural);
  return format("%s %lld is past the table: %s holds %d %s (0 to %d)", what.c_str(), value, t.file, t.count,
                kind.c_str(), t.count - 1);
}

// Both ends are checked, so any negative value is past the table, even where a record treats
// negatives as "none". Callers that allow such sentinels skip them before calling this.
bool is_past(long long value, const target& t) { return value < 0 || value >= t.count; }

// The mesh is looked up by name among the meshes the resource manager has loaded.
bool has_mesh(std::string_view name) { return g_resource_manager.find_mesh(ruv_string(name)) != nullptr; }

// A name that stands for no resource: empty, "none" or a one-character
// placeholder such as "0".
bool names_resource(std::string_view name) { return name.size() > 1 && name != "none"; }

// The findings of one file, each on the line where its record begins.
class record_checker {
 public:
  // The checker keeps references to `out` and `lines` and a pointer to `file`, so all three must
  // outlive it. String literals are passed as `file` for that reason.
  record_checker(std::vector<module_finding>& out, file_lines& lines, const char* file)
      : out_(out), lines_(lines), file_(file) {}

  // The record the next findings are about: "troop trp_looter", found by
  // its id (anywhere on a line, for a record whose id is not its first word).
  void record(const std::string& kind, std::string_view id, bool anywhere = false) {
    block_ = kind + " " + std::string(id);
    // `anywhere` lets the lookup find an id that is not the first word on its line. Parties use
    // this.
    line_ = lines_.line_of_record(file_, id, anywhere);
  }
  // The statement is -1 because every record finding is about the whole record, not one statement.
  void error(std::string message) { out_.push_back({false, file_, line_, block_, -1, std::move(message)}); }
  void warning(std::string message) { out_.push_back({true, file_, line_, block_, -1, std::move(message)}); }
  // An effect, when one is given, follows the range text after "; ". It tells the module maker
  // what the game does with the bad value.
  void past(const std::string& what, long long value, const target& t, const char* effect = nullptr) {
    std::string text = past_text(what, value, t);
    if (effect) text += std::string("; ") + effect;
    error(std::move(text));
  }
  void missing_mesh(std::string_view name, const char* effect) {
    // A null effect adds nothing after the mesh name. Otherwise the effect is added after ": ".
    error(format("names mesh %.*s, which the resources lack%s%s", static_cast<int>(name.size()), name.data(),
                 effect ? ": " : "", effect ? effect : ""));
  }

 private:
  std::vector<module_finding>& out_;
  file_lines& lines_;
  const char* file_;
  std::string block_;
  int line_ = 0;
};

void check_troops(const game& g, std::vector<module_finding>& out, file_lines& lines) {
  const target troops{"troops.txt", "troops", g.troop_count()};
  const target factions{"factions.txt", "factions", g.faction_count()};
  const target skins{"skins.txt", "skins", g_skins.count()};
  const target scenes{"scenes.txt", "scenes", g.scene_count()};
  const target modifiers{"Data/item_modifiers.txt", "item modifiers", item_modifier_count};
  record_checker c(out, lines, "troops.txt");
  // record() is called for every troop, even one with nothing wrong, so that the findings below it
  // land on the right line.
  for (const troop& t : g.troops) {
    c.record("troop", t.id.view());
    // This matches past() with no effect.
    if (is_past(t.faction, factions)) c.error(past_text("faction", t.faction, factions));
    // 0 is no upgrade.
    for (const std::int32_t up : {t.upgrade_troop_1, t.upgrade_troop_2}) {
      // For example, upgrade 77 with 11 troops gives "upgrade troop 77 is past the table:
      // troops.txt holds 11 troops (0 to 10); it never upgrades to it".
      if (up != 0 && is_past(up, troops)) c.past("upgrade troop", up, troops, "it never upgrades to it");
    }
    if (is_past(t.get_skin(), skins)) c.past("skin", t.get_skin(), skins, "its men have no body to be drawn with");
    // The modifier is the item word's top byte; the game treats one past the
    // table as none (a plain item at a plain price). The new game has moved
    // some of the file's items into the troop's equipment: both are looked at.
    const auto check_modifier = [&](const item& it) {
      // Items with a negative kind are not looked at. In the message, the kind's number stands in
      // for its id when get_kind() finds no kind.
      if (it.kind < 0 || !is_past(it.modifier(), modifiers)) return;
      const item_kind* kind = it.get_kind();
      c.past(format("item %s: modifier", kind ? kind->id.c_str() : std::to_string(it.kind).c_str()), it.modifier(),
             modifiers, "the item is plain");
    };
    for (const item& it : t.equipment) check_modifier(it);
    for (const item& it : t.inventory) check_modifier(it);
    // The station word: the scene in its low 16 bits; 0 is none.
    const int station_scene = t.scene_placement & 0xFFFF;
    if (t.scene_placement != 0 && is_past(station_scene, scenes))
      c.past("station scene", station_scene, scenes, "it is never placed there");
  }
}

void check_party_templates(const game& g, std::vector<module_finding>& out, file_lines& lines) {
  const target troops{"troops.txt", "troops", g.troop_count()};
  const target factions{"factions.txt", "factions", g.faction_count()};
  record_checker c(out, lines, "party_templates.txt");
  // Party templates are read from the global table, not from `g`. Only the faction and troop
  // counts come from `g`.
  for (const party_template& t : g_party_templates) {
    c.record("party template", t.id.view());
    if (is_past(t.faction, factions)) c.past("faction", t.faction, factions);
    // Every stack slot up to the fixed stack count is looked at, and empty ones are skipped inside
    // the loop.
    for (int k = 0; k < party_template_stack_count; ++k) {
      // A negative troop is an empty entry.
      const std::int32_t troop = t.stacks[k].troop;
      if (troop >= 0 && is_past(troop, troops))
        c.past(format("stack %d: troop", k), troop, troops, "the parties made from it are without these men");
    }
  }
}

void check_scenes(const game& g, std::vector<module_finding>& out, file_lines& lines) {
  const target troops{"troops.txt", "troops", g.troop_count()};
  const target scenes{"scenes.txt", "scenes", g.scene_count()};
  // A passage to this scene leaves the scene instead.
  constexpr std::int32_t out_of_the_scene = 100000;
  record_checker c(out, lines, "scenes.txt");
  for (const auto& s : g.scenes) {
    c.record("scene", s->id.view());
    // The record's own count is capped at the array size, so an oversized count never reads past
    // `passages`. The chest loop below does the same.
    for (int k = 0; k < std::min(s->passage_count, max_scene_passages); ++k) {
      const std::int32_t to = s->passages[static_cast<std::size_t>(k)];
      if (to != out_of_the_scene && is_past(to, scenes))
        c.past(format("passage %d: scene", k), to, scenes, "100000 leaves the scene");
    }
    for (int k = 0; k < std::min(s->chest_troop_count, max_scene_chest_troops); ++k) {
      const std::int32_t owner = s->chest_troops[static_cast<std::size_t>(k)];
      // A chest owner has no "none" value here, so a negative owner is reported too.
      if (is_past(owner, troops)) c.past(format("chest %d: troop", k), owner, troops);
    }
    if (names_resource(s->mesh_name.view()) && !has_mesh(s->mesh_name.view())) c.missing_mesh(s->mesh_name.view(), nullptr);
    // The body is looked up with the body resource type, unlike meshes, which go through
    // find_mesh.
    if (names_resource(s->body_name.view()) && !g_resource_manager.find(body_resource_type_id, ruv_string(s->body_name.view())))
      c.error("names body " + std::string(s->body_name.view()) + ", which the resources lack");
    // The outer terrain is a mesh group whose first level bears its name. A
    // scene without one is whole, so a missing one may be meant (a name left
    // for resources to come): a warning.
    const std::string_view outer = s->outer_terrain.view();
    // Names of three characters or fewer are not checked.
    if (outer.size() > 3 && !has_mesh(outer))
      c.warning("its outer terrain " + std::string(outer) +
                " is no mesh of the resources: the scene stands without one round it");
  }
}

void check_mission_templates(std::vector<module_finding>& out, file_lines& lines) {
  // Item overrides are measured against the loaded item kinds, counted by the vector's size.
  const target items{"item_kinds1.txt", "item kinds", static_cast<int>(g_item_kinds.size())};
  record_checker c(out, lines, "mission_templates.txt");
  for (const mission_template& m : g_mission_templates) {
    c.record("mission template", m.id.view());
    for (std::size_t r = 0; r < m.spawn_records.size(); ++r) {
      const spawn_record& s = m.spawn_records[r];
      // -1 is an entry used up.
      for (int i = 0; i < s.item_override_count && i < max_item_overrides; ++i) {
        if (s.item_overrides[i] != -1 && is_past(s.item_overrides[i], items))
          c.past(format("spawn record %d: item", static_cast<int>(r)), s.item_overrides[i], items);
      }
    }
  }
}

void check_map_icons(std::vector<module_finding>& out, file_lines& lines) {
  const target sounds{"sounds.txt", "sounds", g_sound_manager.sound_count()};
  record_checker c(out, lines, "map_icons.txt");
  for (const map_icon& icon : g_map_icons) {
    c.record("map icon", icon.id.view());
    if (!has_mesh(icon.mesh_name.view()))
      c.missing_mesh(icon.mesh_name.view(), "the parties with this icon are drawn without a figure");
    // A negative sound is none.
    if (icon.sound_id >= sounds.count) c.past("sound", icon.sound_id, sounds, "it plays nothing");
  }
}

void check_particle_systems(std::vector<module_finding>& out, file_lines& lines) {
  record_checker c(out, lines, "particle_systems.txt");
  for (const particle_system_record& p : g_particle_systems.records) {
    c.record("particle system", p.id.view());
    if (!has_mesh(p.mesh_name.view()))
      c.missing_mesh(p.mesh_name.view(),
                     ("the game stops with \"get_object failed for: " + std::string(p.mesh_name.view()) +
                      "\" when the system first burns")
                         .c_str());
  }
}

void check_menus_and_pictures(std::vector<module_finding>& out, file_lines& lines) {
  {
    record_checker c(out, lines, "menus.txt");
    for (const game_menu& menu : g_game_menus) {
      // record() is called only for a menu that fails, so each finding is placed on the line of
      // the menu it is about.
      if (!names_resource(menu.mesh_name.view()) || has_mesh(menu.mesh_name.view())) continue;
      c.record("Game menu", menu.id.view());
      c.missing_mesh(menu.mesh_name.view(), "the menu is shown without its picture");
    }
  }
  {
    const target meshes{"meshes.txt", "meshes", g_module_meshes.count()};
    record_checker c(out, lines, "presentations.txt");
    for (const presentation_record& p : g_presentation_table.presentations) {
      // 0 is no background.
      if (p.background_mesh == 0 || !is_past(p.background_mesh, meshes)) continue;
      c.record("presentation", p.name.view());
      c.past("background mesh", p.background_mesh, meshes, "it is shown without one");
    }
  }
  {
    record_checker c(out, lines, "meshes.txt");
    for (const module_mesh& m : g_module_meshes.meshes) {
      if (has_mesh(m.mesh_name.view())) continue;
      c.record("mesh", m.id.view());
      c.missing_mesh(m.mesh_name.view(), "what shows it goes without it");
    }
  }
  {
    record_checker c(out, lines, "tableau_materials.txt");
    for (const tableau_material& t : g_tableau_materials.materials) {
      const std::string_view name = t.sample_material_name.view();
      // A sample material is accepted when it is "none" or when the resource manager holds a
      // material of that name.
      if (name == "none" || g_resource_manager.find(material_resource_type_id, t.sample_material_name)) continue;
      c.record("tableau material", t.name.view());
      c.error("names material " + std::string(name) + ", which the resources lack: it draws with \"default\"");
    }
  }
}

void check_item_kinds(std::vector<module_finding>& out, file_lines& lines) {
  record_checker c(out, lines, "item_kinds1.txt");
  for (const item_kind& k : g_item_kinds) {
    // Each missing variant gives its own finding. record() is repeated so that every finding sits
    // on the item kind's line.
    for (int v = 0; v < k.mesh_count && v < max_item_mesh_variants; ++v) {
      const std::string_view name = k.mesh_variants[static_cast<std::size_t>(v)].mesh_name.view();
      if (has_mesh(name)) continue;
      c.record("item kind", k.id.view());
      c.missing_mesh(name, "the item is drawn without it");
    }
  }
}

void check_dialog_lines(const game& g, std::vector<module_finding>& out, file_lines& lines) {
  const target troops{"troops.txt", "troops", g.troop_count()};
  const target templates{"party_templates.txt", "party templates", static_cast<int>(g_party_templates.size())};
  record_checker c(out, lines, "conversation.txt");
  for (const dialog_line& line : g_conversation.lines) {
    const std::uint32_t word = line.speaker_word;
    // The partner takes the low bits under partner_filter. The other speaker sits above
    // other_speaker_shift.
    const int partner = static_cast<int>(word & dialog_bits::partner_filter);
    const int other = static_cast<int>(word >> dialog_bits::other_speaker_shift);
    // When from_template is set, the partner number indexes party templates instead of troops.
    const bool by_template = (word & dialog_bits::from_template) != 0;
    const bool bad_partner = partner != static_cast<int>(dialog_bits::any_partner) &&
                             is_past(partner, by_template ? templates : troops);
    // 0 is no other speaker.
    const bool bad_other = other != 0 && is_past(other, troops);
    // A line is placed in conversation.txt only when one of its numbers is bad.
    if (!bad_partner && !bad_other) continue;
    c.record("dialog line", line.id.view());
    if (bad_partner)
      c.past(by_template ? "its partner's party template" : "its partner troop", partner,
             by_template ? templates : troops, "no one is ever spoken to with it");
    if (bad_other) c.past("its speaker troop", other, troops);
  }
}

void check_sounds(std::vector<module_finding>& out, file_lines& lines) {
  // Sample indexes are checked against the size of the sample list that the sound manager loaded.
  const target samples{"sounds.txt", "samples", static_cast<int>(g_sound_manager.samples.size())};
  record_checker c(out, lines, "sounds.txt");
  for (const sound_record& s : g_sound_manager.sounds) {
    for (int i = 0; i < s.variant_count && i < max_sound_variants; ++i) {
      if (!is_past(s.sample_indices[i], samples)) continue;
      c.record("sound", s.name.view());
      c.past("sample", s.sample_indices[i], samples, "it plays nothing there");
    }
  }
}

// The sample files sounds.txt names and the tracks of music.txt, where the
// game looks for them: a file it cannot open plays nothing.
void check_sound_files(std::vector<module_finding>& out, file_lines& lines) {
  const std::string module_folder(module_folder_path().view());
  {
    // The records keep no sample's name: the file is read again for them.
    record_checker c(out, lines, "sounds.txt");
    text_reader reader;
    // If sounds.txt cannot be opened, no sample is checked. Music tracks are still checked below.
    if (reader.open(module_file_path("sounds.txt"))) {
      read_module_header(reader);
      std::int32_t count = 0;
      reader.read_int(count);
      // The loop stops at the declared count or at the end of the file, whichever comes first.
      for (std::int32_t i = 0; i < count && !reader.at_end(); ++i) {
        ruv_string name;
        std::uint32_t flags = 0;
        // Each sample entry is a name followed by a flags word. The flags are read only to move
        // past them.
        reader.read_string(name).read_u32(flags);
        const std::string file(name.view());
        // The module's Sounds folder is tried only when the settings enable it. The game's own
        // sounds folder is always tried.
        if ((g_module_settings.scan_module_sounds != 0 && platform::file_exists(module_folder + "Sounds\\" + file)) ||
            platform::file_exists("sounds\\" + file))
          continue;
        c.record("sample", name.view());
        c.error(g_module_settings.scan_module_sounds != 0
                    ? "no such file in the module's Sounds nor in the game's sounds: it plays nothing"
                    : "no such file in the game's sounds (the module's Sounds are not scanned): it plays nothing");
      }
    }
  }
  record_checker c(out, lines, "music.txt");
  for (const music_track& t : g_music_tracks.tracks) {
    // The track's module_folder flag picks the module's Music folder. Otherwise the game's music
    // folder is used.
    const std::string path = (t.flags & music_flag::module_folder ? module_folder + "Music\\" : std::string("music\\")) +
                             std::string(t.file_name.view());
    if (platform::file_exists(path)) continue;
    c.record("track", t.file_name.view());
    c.error("no file " + platform::display_path(path) + ": the game cannot play it (\"Error: Unable to load\" in the log)");
  }
}

}  // namespace

// The checks all add to one vector and share `lines`, so the findings come out in this order, file
// by file.
std::vector<module_finding> find_record_mistakes(const game& g, file_lines& lines) {
  std::vector<module_finding> out;
  check_sound_files(out, lines);
  check_sounds(out, lines);
  check_particle_systems(out, lines);
  check_menus_and_pictures(out, lines);
  check_map_icons(out, lines);
  check_item_kinds(out, lines);
  check_dialog_lines(g, out, lines);
  check_mission_templates(out, lines);
  check_party_templates(g, out, lines);
  check_troops(g, out, lines);
  check_scenes(g, out, lines);
  return out;
}

std::vector<module_finding> find_party_mistakes(const party_pool& pool, const game& g) {
  std::vector<module_finding> out;
  // The parties get their own file_lines, so parties.txt lines are looked up here, apart from the
  // other checks.
  file_lines lines;
  const target templates{"party_templates.txt", "party templates", static_cast<int>(g_party_templates.size())};
  const target factions{"factions.txt", "factions", g.faction_count()};
  const target icons{"map_icons.txt", "map icons", static_cast<int>(g_map_icons.size())};
  record_checker c(out, lines, "parties.txt");
  // Only active parties are visited, walked from the first active id through next_active_party
  // until the pool's next id.
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party& p = *pool.find_active(id);
    // The search is made anywhere on a line, because a party's identifier is not its line's first
    // word.
    c.record("party", p.identifier.view(), true);
    // -1 is no template.
    if (p.template_index != -1 && is_past(p.template_index, templates))
      c.past("template", p.template_index, templates);
    if (is_past(p.faction, factions)) c.past("faction", p.faction, factions);
    // The icon index is the part of the party's flags under party_flag_icon_mask.
    const int icon = static_cast<int>(p.flags & party_flag_icon_mask);
    if (is_past(icon, icons)) c.past("icon", icon, icons, "the party is drawn without a figure");
    // A behaviour that goes after a party looks its target up among the
    // parties: an id that names none leaves it with no one to go after.
    const std::pair<const char*, std::pair<std::int32_t, std::int32_t>> aims[] = {
        {"scripted", {p.scripted_behaviour, p.scripted_target}}, {"current", {p.current_behaviour, p.current_target}}};
    for (const auto& [which, aim] : aims) {
      // An aim is reported only when its behaviour targets a party and no active party has the
      // target id.
      if (!behaviour_targets_party(aim.first) || pool.find_active(aim.second) != nullptr) continue;
      c.error(format("its %s behaviour %d goes after party %d, which parties.txt does not hold: it has no one to go "
                     "after",
                     which, aim.first, aim.second));
    }
  }
  return out;
}

std::vector<module_finding> find_load_warnings(std::string_view log) {
  std::vector<module_finding> out;
  constexpr std::string_view head = "WARNING: ";
  // The log is cut into lines at '\n'. The last line needs no newline.
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    std::string_view line = log.substr(start, end - start);
    start = end + 1;
    // Only lines that start with "WARNING: " and end in ')' can carry a place to parse.
    if (line.substr(0, head.size()) != head || line.empty() || line.back() != ')') continue;
    line.remove_prefix(head.size());
    // "... (<path>, line <n>)"
    const std::size_t open = line.rfind(" (");
    const std::size_t comma = line.rfind(", line ");
    if (open == std::string_view::npos || comma == std::string_view::npos || comma < open) continue;
    const std::string_view path = line.substr(open + 2, comma - open - 2);
    // atoi reads the digits up to the closing ')'. A number that is 0 or negative drops the line.
    const int number = std::atoi(std::string(line.substr(comma + 7)).c_str());
    if (number <= 0) continue;
    std::string_view text = line.substr(0, open);
    // "skin man: voice 1 names ..." is the record, then what is wrong.
    std::string_view block;
    if (const std::size_t colon = text.find(": "); colon != std::string_view::npos) {
      block = text.substr(0, colon);
      text.remove_prefix(colon + 2);
    }
    // Only the file's name after the last '/' or '\' is kept, to match the file names of the other
    // findings.
    const std::size_t slash = path.find_last_of("/\\");
    out.push_back({false, std::string(slash == std::string_view::npos ? path : path.substr(slash + 1)), number,
                   std::string(block), -1, std::string(text)});
  }
  return out;
}

}  // namespace hm::tools
