// The whole loading sequence on the sample module, step by step, then the
// world data and a new game: what the program runs at start.
#include "module/loading/module_loading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "module/records/game_menu.h"
#include "engine/audio/sound_manager.h"
#include "module/records/item_kind.h"
#include "module/records/module_mesh.h"
#include "module/media/music_player.h"
#include "module/records/particle_system.h"
#include "module/records/presentation_table.h"
#include "module/records/scene_prop.h"
#include "module/media/skin.h"
#include "module/text/string_table.h"
#include "module/media/tableau_material.h"
#include "script/dialog/conversation.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/loading/module_script_host.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/base/module_text.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/records/party_template.h"
#include "module/records/script_table.h"
#include "module/support/module_test_support.h"
#include "platform/fs.h"
#include "module/troops/troop.h"
#include "script/hooks/game_hooks.h"
#include "script/interpreter/executor.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"

namespace hm {
namespace {

using test::scoped_generated_folder;

struct step_record {
  int step_after = 0;
  std::string text;
  float progress = 0.0f;
  bool done = false;
};

struct sample_load {
  std::vector<step_record> steps;
  std::string log;
};

// The sequence runs once per process (resource names register once).
const sample_load& load_sample() {
  static const sample_load result = [] {
    test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
    scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
    test::log_capture capture;
    load_core_resource_files();
    g_module_settings.set_defaults();
    start_module("Sample");
    sample_load out;
    int step = 0;
    for (int frame = 0; frame < 12; ++frame) {
      ruv_string text;
      const bool done = load_module_step(step, text);
      out.steps.push_back({step, text.c_str(), module_load_progress(step), done});
      if (done) break;
    }
    out.log = capture.text();
    return out;
  }();
  return result;
}

// The sample module's world and a new game, from a fixed seed.
struct new_game_run {
  std::vector<std::vector<std::int32_t>> equipment;  // kinds per troop
  // Kind and word of every inventory entry per troop, and the troops' gold.
  std::vector<std::vector<std::pair<std::int32_t, std::uint32_t>>> inventories;
  std::vector<std::int32_t> gold;
  float outlaw_relation = 0.0f;
  std::int32_t player_experience = 0;
  std::int64_t campaign_ticks = 0;
  // The counters and slots the last game left on every template and item
  // kind, after the new game: all 0 and empty.
  std::vector<std::int32_t> template_counts;
  std::vector<std::int32_t> item_kind_counts;
  // Right after the parties are read, before the start script runs.
  std::uint32_t player_skill_word = 0;
  float player_max_hit_points = 0.0f;
  std::vector<face_code> faces;  // every troop's first face code
  std::int32_t first_global = 0;
};

new_game_run run_new_game(std::uint32_t seed, const std::function<void(game&)>& prepare = {}) {
  load_sample();
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  random_seed(seed);
  // The running game, which the start script works on (no party pool: the
  // campaign's tests cover the parties).
  const script_host previous = current_script_host();
  install_module_script_host();
  g_game = std::make_unique<game>();
  game& g = *g_game;
  g_script_state.reset();
  load_module_world_data(g, g_script_table.interval_script_count);
  // What an earlier game of this run counted and kept in slots.
  for (party_template& t : g_party_templates) {
    t.created_count = 3;
    t.removed_count = 5;
    t.beaten_by_player_count = 6;
    t.script_data.slots.set(2, 7);
  }
  for (item_kind& k : g_item_kinds) k.script_data.slots.set(1, 8);
  if (prepare) prepare(g);
  load_parties(g);
  new_game_run run;
  run.player_skill_word = g.troops.at(0).skill_words[0];
  run.player_max_hit_points = g.troops.at(0).max_hit_points;
  for (const troop& t : g.troops) run.faces.push_back(t.face_code_1);
  run.first_global = static_cast<std::int32_t>(get_global_variable(0));
  for (const party_template& t : g_party_templates)
    run.template_counts.push_back(t.created_count + t.removed_count + t.beaten_by_player_count +
                                  static_cast<std::int32_t>(t.script_data.slots.values.size()));
  for (const item_kind& k : g_item_kinds)
    run.item_kind_counts.push_back(static_cast<std::int32_t>(k.script_data.slots.values.size()));
  run_game_start(g);
  for (const troop& t : g.troops) {
    std::vector<std::int32_t> kinds;
    for (const item& it : t.equipment) kinds.push_back(it.kind);
    run.equipment.push_back(kinds);
    std::vector<std::pair<std::int32_t, std::uint32_t>> carried;
    for (const item& it : t.inventory) carried.emplace_back(it.kind, it.word);
    run.inventories.push_back(carried);
    run.gold.push_back(t.gold);
  }
  run.outlaw_relation = g.factions.at(3).relations.at(2);
  run.player_experience = g.troops.at(0).experience;
  run.campaign_ticks = clock_ticks(clock_campaign);
  g_game.reset();
  set_script_host(previous);
  return run;
}

TEST(ModuleLoading, StepsRunInOrderWithTheirTextsAndProgress) {
  const sample_load& load = load_sample();
  // step value after the call, text shown, progress bar
  const std::vector<step_record> expected = {
      {1, "ui_loading_module_info_file", 1.0f / 7.0f, false},
      {2, "ui_processing_ini_file", 2.0f / 7.0f, false},
      {3, "ui_loading_music", 3.0f / 7.0f, false},
      {5, "ui_loading_data", 5.0f / 7.0f, false},
      {6, "ui_loading_setting_data", 6.0f / 7.0f, false},
      {7, "ui_loading_textures", 1.0f, false},
      {8, "ui_finished", 1.0f, false},
      {8, "", 1.0f, true},
  };
  ASSERT_EQ(load.steps.size(), expected.size()) << load.log;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(load.steps[i].step_after, expected[i].step_after) << i;
    // The sample module's language may translate the keys; an untranslated
    // key is shown as it is.
    if (load.steps[i].text.rfind("ui_", 0) == 0 || expected[i].text.empty()) {
      EXPECT_EQ(load.steps[i].text, expected[i].text) << i;
    }
    EXPECT_FLOAT_EQ(load.steps[i].progress, expected[i].progress) << i;
    EXPECT_EQ(load.steps[i].done, expected[i].done) << i;
  }
  // The module's text files in their fixed order, after the Data files.
  const std::vector<std::string> in_order = {"Loading Music...",          "Loading Module...",
                                             "Loading item kinds...",     "Loading dialogs...",
                                             "Loading mission templates...", "Loading party templates...",
                                             "Loading Textures...",       "Finished Loading Textures..."};
  std::size_t at = 0;
  for (const std::string& line : in_order) {
    const std::size_t found = load.log.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << load.log;
    at = found;
  }
  EXPECT_EQ(load.log.find("WARNING"), std::string::npos) << load.log;
  // Each step's progress and text also go to the log, in step order.
  at = 0;
  for (const char* percent : {"14", "29", "43", "71", "86", "100", "100"}) {
    const std::size_t found = load.log.find(std::string("Loading progress ") + percent + "%: ", at);
    ASSERT_NE(found, std::string::npos) << percent << "\n" << load.log;
    at = found + 1;
  }
  EXPECT_NE(load.log.find("Loading progress 100%: " + load.steps[6].text + "\n"), std::string::npos) << load.log;
}

TEST(ModuleLoading, ReloadRebuildsEveryTableWithTheFileCounts) {
  load_sample();
  const std::size_t menus = g_game_menus.size(), icons = g_map_icons.size(), kinds = g_item_kinds.size(),
                    missions = g_mission_templates.size(), templates = g_party_templates.size();
  const int scripts = g_script_table.count();
  ASSERT_GT(kinds, 0u);
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  for (int i = 0; i < 2; ++i) load_module_data();
  EXPECT_EQ(g_game_menus.size(), menus);
  EXPECT_EQ(g_map_icons.size(), icons);
  EXPECT_EQ(g_item_kinds.size(), kinds);
  EXPECT_EQ(g_mission_templates.size(), missions);
  EXPECT_EQ(g_party_templates.size(), templates);
  EXPECT_EQ(g_script_table.count(), scripts);
}

TEST(ModuleLoading, FreedTablesHoldNothingAndLoadAgain) {
  load_sample();
  const std::size_t kinds = g_item_kinds.size();
  free_module_data();
  EXPECT_EQ(g_item_kinds.size(), 0u);
  EXPECT_EQ(g_game_menus.size(), 0u);
  EXPECT_EQ(g_map_icons.size(), 0u);
  EXPECT_EQ(g_mission_templates.size(), 0u);
  EXPECT_EQ(g_party_templates.size(), 0u);
  EXPECT_EQ(g_script_table.count(), 0);
  EXPECT_EQ(g_script_table.interval_script_count, 0);
  EXPECT_EQ(g_presentation_table.count(), 0);
  EXPECT_EQ(g_string_table.module_string_count() + g_string_table.quick_string_count(), 0);
  EXPECT_EQ(g_module_meshes.count(), 0);
  EXPECT_EQ(g_particle_systems.count(), 0);
  EXPECT_EQ(g_tableau_materials.count(), 0);
  EXPECT_EQ(g_skins.count(), 0);
  EXPECT_EQ(g_scene_prop_kinds.size(), 0u);
  EXPECT_EQ(g_sound_manager.sound_count(), 0);
  EXPECT_TRUE(g_sound_manager.samples.empty());
  EXPECT_EQ(g_music_tracks.track_count(), 0);
  EXPECT_EQ(g_conversation.line_count(), 0);
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  load_module_data();
  EXPECT_EQ(g_item_kinds.size(), kinds);
}

TEST(NewGame, SameSeedGivesTheSameGameAndEveryTroopIsEquipped) {
  const new_game_run first = run_new_game(77);
  const new_game_run second = run_new_game(77);
  EXPECT_EQ(first.equipment, second.equipment);
  EXPECT_EQ(first.player_experience, second.player_experience);
  EXPECT_GE(first.player_experience, 107);
  EXPECT_LE(first.player_experience, 156);
  EXPECT_EQ(first.campaign_ticks, new_game_clock_ticks);
  EXPECT_EQ(first.template_counts, std::vector<std::int32_t>(g_party_templates.size(), 0));
  EXPECT_EQ(first.item_kind_counts, std::vector<std::int32_t>(g_item_kinds.size(), 0));
  // The player (a hero) takes the best of everything it carries; the looter
  // (troop 4) takes the one thing it carries, its spear (item kind 2), into
  // its first weapon slot; the supply chest (troop 7) keeps its equipment
  // slots empty (keep-equipment flag).
  const std::vector<std::int32_t> player = first.equipment.at(0);
  for (int slot : {0, 1, 4, 5, 8}) EXPECT_GE(player[static_cast<std::size_t>(slot)], 0) << slot;
  const std::vector<std::int32_t> looter = first.equipment.at(4);
  EXPECT_EQ(looter.at(0), 2);
  for (std::size_t slot = 1; slot < looter.size(); ++slot) EXPECT_EQ(looter[slot], -1) << slot;
  for (std::int32_t kind : first.equipment.at(7)) EXPECT_EQ(kind, -1);

  // The start script stocks the merchant (troop 5) with goods merchants sell,
  // pays it and equips it, the same way every run, and sets a relation.
  EXPECT_EQ(first.inventories, second.inventories);
  EXPECT_EQ(first.gold, second.gold);
  EXPECT_EQ(first.gold.at(5), 500);
  int stocked = 0;
  for (const auto& [kind, word] : first.inventories.at(5)) {
    if (kind < 0) continue;
    ++stocked;
    EXPECT_NE(g_item_kinds.at(static_cast<std::size_t>(kind)).flags & item_flag::merchandise, 0u) << kind;
  }
  EXPECT_GE(stocked, 4);
  EXPECT_GE(first.equipment.at(5).at(0), 0);
  EXPECT_FLOAT_EQ(first.outlaw_relation, -0.8f);
  // Other seeds stock other goods: among a few, one differs (any one seed
  // may draw the same stock by chance).
  bool other_stock = false;
  for (std::uint32_t seed = 78; seed < 84 && !other_stock; ++seed)
    other_stock = run_new_game(seed).inventories.at(5) != first.inventories.at(5);
  EXPECT_TRUE(other_stock);
}

// A player who turned the tutorials off starts with leadership 3 and prisoner
// management 2 (skills 1 and 2 of the first skill word: 0x230); otherwise
// with the skills the module gave the troop (in the sample prisoner
// management 1: 0x100).
TEST(NewGame, NoTutorialsStartsThePlayerWithLeadershipSkills) {
  const std::int32_t before = g_ruv_config.skip_tutorial;
  for (const auto& [skip, word] : {std::pair{0, 0x100u}, std::pair{1, 0x230u}}) {
    g_ruv_config.skip_tutorial = skip;
    const new_game_run run = run_new_game(5);
    EXPECT_EQ(run.player_skill_word, word) << skip;
    // Strength 9 + 35 + 2 x ironflesh 1: hit points stay the troop's own.
    EXPECT_FLOAT_EQ(run.player_max_hit_points, 46.0f) << skip;
  }
  g_ruv_config.skip_tutorial = before;
}

// A troop marked for a random face draws one between its two face codes on
// its skin: every field within the bounds, and not simply the low bound.
TEST(NewGame, TroopsMarkedForItDrawAFaceBetweenTheirCodes) {
  load_sample();
  ASSERT_GT(g_skins.count(), 0);
  const skin& s = g_skins.skins.at(0);
  // From no hair and no beard, youngest, every key at 0, up to the skin's
  // third hair and beard, oldest, every key at full weight.
  const face_code low{};
  face_state top;
  top.hair = std::min(2, static_cast<int>(s.hair_groups.size()) - 1);
  top.beard = std::min(2, static_cast<int>(s.beards.size()) - 1);
  top.hair_color = 1.0f;
  top.age = 1.0f;
  for (float& w : top.morph_weights) w = 1.0f;
  const face_code high = encode_face_code(top, s);
  const auto mark = [&](game& g) {
    troop& farmer = g.troops.at(1);
    farmer.flags = (farmer.flags & ~std::uint64_t{0xF}) | troop_flag::random_face;
    farmer.face_code_1 = low;
    farmer.face_code_2 = high;
    g.troops.at(2).face_code_1 = low;  // not marked: kept
    g.troops.at(2).face_code_2 = high;
    g.troops.at(2).flags &= ~troop_flag::random_face;
  };
  bool moved = false;
  for (std::uint32_t seed : {3u, 4u, 5u}) {
    const new_game_run run = run_new_game(seed, mark);
    EXPECT_EQ(run.faces.at(2), low);
    const face_state a = decode_face_code(low, s, 0), b = decode_face_code(high, s, 0);
    const face_state r = decode_face_code(run.faces.at(1), s, 0);
    EXPECT_GE(r.hair, a.hair);
    EXPECT_LE(r.hair, b.hair);
    EXPECT_GE(r.beard, a.beard);
    EXPECT_LE(r.beard, b.beard);
    EXPECT_GE(r.age, a.age);
    EXPECT_LE(r.age, b.age);
    EXPECT_GE(r.hair_color, a.hair_color);
    EXPECT_LE(r.hair_color, b.hair_color);
    moved = moved || run.faces.at(1) != low;
  }
  EXPECT_TRUE(moved);
}

// The module's skill modifier is asked once for each of the 42 skills of the
// player's troop as the game is set up.
TEST(NewGame, AsksTheSkillModifierOfEverySkill) {
  load_sample();
  ASSERT_GE(g_hook_script_map[static_cast<int>(game_hook_code::game_get_skill_modifier_for_troop)], 0);
  const std::size_t script = static_cast<std::size_t>(
      g_hook_script_map[static_cast<int>(game_hook_code::game_get_skill_modifier_for_troop)]);
  const statement_block kept = g_script_table.scripts.at(script).block;
  // (val_add, global 0, 1)
  const std::string text = "1 2105 2 " + std::to_string(global_operand(0)) + " 1 ";
  text_reader reader;
  reader.open_memory("counting hook", text.data(), text.size());
  load_statement_block(g_script_table.scripts.at(script).block, reader);
  const new_game_run run = run_new_game(5);
  g_script_table.scripts.at(script).block = kept;
  EXPECT_EQ(run.first_global, 42);
}

// The sample's sounds are found where its build makes them, in its own
// folder: a battle is heard, not only its music.
TEST(SampleSounds, EverySampleLoadsAndTheGongPlays) {
  load_sample();
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  {
    text_reader reader;
    open_text_file(reader, module_file_path("sounds.txt"));
    read_module_header(reader);
    load_sounds(g_sound_manager, reader, g_module_settings.scan_module_sounds, module_folder_path().view());
  }
  ASSERT_EQ(g_sound_manager.samples.size(), 6u);
  for (const sound_sample& s : g_sound_manager.samples) {
    EXPECT_NE(s.handle, 0);
    EXPECT_GT(s.duration, 0.0f);
  }
  EXPECT_GE(g_sound_manager.play_sound_in_slot(sound_slot::gong, sound_flag::flat, vec3(), 1.0f), 0);
  g_sound_manager.stop_all_sounds();
}

// The sample asks for music where a player expects it: on the map the
// travel track (the map's simple trigger wants 0x400), in the town its own
// (the town menu wants 0x800); each mask suits that one track of music.txt.
TEST(SampleMusic, TheMapAndTheTownAskForTheirTracks) {
  load_sample();
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  const script_host previous = current_script_host();
  install_module_script_host();
  g_game = std::make_unique<game>();
  load_module_world_data(*g_game, g_script_table.interval_script_count);
  music_player player;
  {
    text_reader reader;
    open_text_file(reader, module_file_path("music.txt"));
    load_music(player, reader);
  }
  const auto suiting = [&](statement_block& block) {
    g_script_state.music_wanted_mask_set = false;
    run_statement_block(block, 0);
    take_music_settings(player, g_script_state);
    std::vector<std::string> tracks;
    for (const music_track& t : player.tracks)
      if ((t.flags & player.wanted_mask) != 0) tracks.emplace_back(t.file_name.view());
    return tracks;
  };
  ASSERT_FALSE(g_game->simple_triggers.triggers.empty());
  EXPECT_EQ(suiting(g_game->simple_triggers.triggers[0].block), std::vector<std::string>{"travel.wav"});
  EXPECT_EQ(player.wanted_mask, 0x400);
  game_menu* town = nullptr;
  for (game_menu& m : g_game_menus)
    if (m.id.view() == "town") town = &m;
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(suiting(town->operations), std::vector<std::string>{"town.wav"});
  EXPECT_EQ(player.wanted_mask, 0x800);
  g_game.reset();
  set_script_host(previous);
}

TEST(NewGame, DestroyedGameLeavesNoTable) {
  load_sample();
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  game g;
  load_module_world_data(g, g_script_table.interval_script_count);
  ASSERT_GT(g.troop_count(), 0);
  ASSERT_GT(g.scene_count(), 0);
  // Loading again replaces the tables whole.
  const int troops = g.troop_count();
  load_module_world_data(g, g_script_table.interval_script_count);
  EXPECT_EQ(g.troop_count(), troops);
  g.destroy();
  EXPECT_EQ(g.troop_count(), 0);
  EXPECT_EQ(g.faction_count(), 0);
  EXPECT_EQ(g.scene_count(), 0);
  EXPECT_EQ(g.quest_count(), 0);
  EXPECT_EQ(g.triggers.count(), 0);
  EXPECT_EQ(g.simple_triggers.count(), 0);
  EXPECT_FALSE(g.world_loaded);
}

// Module code only runs from a started module: starting one puts the module's
// own script host in place, whatever module neighbour was there before.
TEST(ModuleScriptHost, StartingAModuleInstallsItsHost) {
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  const script_host previous = current_script_host();
  script_host without = previous;
  without.module = nullptr;
  set_script_host(without);
  start_module("Sample");
  EXPECT_NE(dynamic_cast<const module_script_host*>(current_script_host().module), nullptr);
  set_script_host(previous);
}

// Scripts name a module mesh by number and get the resource mesh it shows.
TEST(ModuleScriptHost, MeshNamesByNumber) {
  const module_mesh_table saved = g_module_meshes;
  g_module_meshes.meshes.assign(2, module_mesh{});
  g_module_meshes.meshes[1].id = ruv_string("mesh_pic_camp");
  g_module_meshes.meshes[1].mesh_name = ruv_string("pic_camp");
  module_script_host host;
  EXPECT_EQ(std::string(host.mesh_name(1).c_str()), "pic_camp");
  EXPECT_TRUE(host.mesh_name(2).empty());
  EXPECT_TRUE(host.mesh_name(-1).empty());
  g_module_meshes = saved;
}

}  // namespace
}  // namespace hm
