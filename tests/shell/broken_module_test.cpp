// The sample module broken one field at a time, each copy run through the
// game itself (the program, started without a window as a player's run loads
// the module and starts a new game) and through module_check. Every break is
// told with its file and line: the game refuses it at load with them, or
// plays on as it plays such a module and module_check names the record's file
// and line (and where the game passes over it in play, its log says so).
// Never a silent load with a wrong result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/support/shell_test_support.h"

namespace fs = std::filesystem;
using hm::test::read_text;

namespace {

// One field broken. `refused` is the load error both the game and
// module_check stop with; otherwise the game plays on, `game_log` (when
// given) is in its log, and `finding` is module_check's error line.
struct broken_field {
  const char* file;
  const char* from;
  const char* to;
  const char* refused = nullptr;
  const char* game_log = nullptr;
  const char* finding = nullptr;
  // The recorded play the game runs: empty for a new game left at its first
  // menu for a second.
  const char* input = "";
};

class BrokenModule : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"/app/hoofmarch", "/tools/module_check"})
      if (!fs::exists(std::string(HOOFMARCH_BINARY_DIR) + program)) GTEST_FAIL() << program << " is not built";
  }

  // A fresh home with the sample, the one field changed.
  void break_field(hm::test::temp_home& home, const broken_field& b) {
    const fs::path path = home.data() / "Modules" / "Sample" / b.file;
    std::string text = read_text(path);
    const std::size_t at = text.find(b.from);
    ASSERT_NE(at, std::string::npos) << b.file << " lacks " << b.from;
    text.replace(at, std::string(b.from).size(), b.to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  // The game's exit code, its log in `log`.
  int run_game(hm::test::temp_home& home, const broken_field& b, std::string& log) {
    std::string args = "--data " + home.data().string() + " --headless --seed 3";
    if (*b.input != '\0')
      args += std::string(" --input ") + HOOFMARCH_SOURCE_DIR + "/data/inputs/" + b.input;
    else
      args += " --frames 60";
    const int status = hm::test::run_program(home.env(), args);
    log = read_text(home.log_file());
    return status;
  }

  hm::test::tool_result run_check(hm::test::temp_home& home) {
    return hm::test::run_tool_command(home.env() + " " HOOFMARCH_BINARY_DIR "/tools/module_check --data " +
                                          home.data().string() + " Sample",
                                      home.path() / "check.out");
  }

  void run_rows(const std::vector<broken_field>& rows) {
    for (const broken_field& b : rows) {
      SCOPED_TRACE(std::string(b.file) + ": " + b.to);
      hm::test::temp_home home;
      break_field(home, b);
      std::string log;
      const int game = run_game(home, b, log);
      const hm::test::tool_result check = run_check(home);
      if (b.refused) {
        // The program's fatal routine ends it with -1.
        EXPECT_EQ(game, 255) << log;
        EXPECT_NE(log.find(std::string("ERROR: ") + b.refused), std::string::npos) << log;
        EXPECT_EQ(check.status, 255) << check.output;
        EXPECT_NE(check.output.find(b.refused), std::string::npos) << check.output;
        continue;
      }
      EXPECT_EQ(game, 0) << log;
      EXPECT_EQ(log.find("ERROR: "), std::string::npos) << log;
      if (b.game_log) {
        EXPECT_NE(log.find(b.game_log), std::string::npos) << log;
      }
      if (b.finding) {
        EXPECT_EQ(check.status, 1) << check.output;
        EXPECT_NE(check.output.find(std::string("\nerror: ") + b.finding + "\n"), std::string::npos) << check.output;
        // One field broken, one mistake found.
        EXPECT_NE(check.output.find("module Sample: 1 error, "), std::string::npos) << check.output;
      } else {
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output.find("error: "), std::string::npos) << check.output;
      }
    }
  }
};

// What the loaders stop at, with the file and the line (the game's message
// text, then where).
TEST_F(BrokenModule, LoadErrorsNameTheirFileAndLine) {
  run_rows({
      // A skin's body mesh the resources lack (the record's first line).
      {"skins.txt", "man 0 body_male", "man 0 body_nowhere",
       "get_object failed for: body_nowhere (Modules/Sample/skins.txt, line 3)"},
      {"scene_props.txt", "spr_barrel 0 50 barrel_a", "spr_barrel 0 50 barrel_nowhere",
       "get_object failed for: barrel_nowhere (Modules/Sample/scene_props.txt, line 4)"},
      {"actions.txt", "act_0 0 1\n  1.0 anim_human", "act_0 0 1\n  1.0 anim_nowhere",
       "get_skeleton_anim failed for: anim_nowhere (Modules/Sample/actions.txt, line 3)"},
      // The count on the file's second line.
      {"quests.txt", "questsfile version 1\n2", "questsfile version 1\n-3",
       "Bad count -3 of quests in a record of file Modules/Sample/quests.txt, line 2"},
      // Line 7's record lost its last number: the 0 of line 8 (its trigger
      // count) fills in, and line 9's id stands where the count belongs.
      {"item_kinds1.txt", "itm_spear Spear Spears 1 spear_a 0 4259844 6174015489 90 1 2.5 80 0 0 0 0 0 90 0 210 0 286 20",
       "itm_spear Spear Spears 1 spear_a 0 4259844 6174015489 90 1 2.5 80 0 0 0 0 0 90 0 210 0 286",
       "Modules/Sample/item_kinds1.txt, line 7: the record \"itm_spear\" is cut short: line 9 begins with "
       "\"itm_arrows\" where a number belongs"},
      // The player's strength (the attributes' line of its record), which
      // the 32-bit rule would make -1294967296.
      {"troops.txt", "  9 7 5 5 1", "  3000000000 7 5 5 1",
       "Modules/Sample/troops.txt, line 5: expected a whole number from -2147483648 to 2147483647, found "
       "\"3000000000\""},
      // An item past the 13 item kinds in the player's inventory line.
      {"troops.txt", "  12 0 5 0 6 0 7 0 8 0", "  99 0 5 0 6 0 7 0 8 0",
       "troop trp_player carries item 99, past the item table of 13 kinds (Modules/Sample/troops.txt, line 4)"},
  });
}

// What the game plays on past (as it plays such a module), told by
// module_check with the file and the line where the record begins, and by
// the game's log where the game meets it in play.
TEST_F(BrokenModule, IdsThatPointNowhereAreToldWhereTheyStand) {
  run_rows({
      // The sample has 11 troops: the looters' first stack names troop 77.
      {"party_templates.txt", "pt_looters Looters 6597069766656 0 2 3 2 3 10 0",
       "pt_looters Looters 6597069766656 0 2 3 77 3 10 0", nullptr,
       "WARNING: party template pt_looters names troop 77 in its stack 0, past the troop table of 11 troops: its "
       "parties are made without those men\n",
       "party_templates.txt, line 5: party template pt_looters: stack 0: troop 77 is past the table: troops.txt holds "
       "11 troops (0 to 10); the parties made from it are without these men"},
      {"party_templates.txt", "pt_looters Looters 6597069766656 0 2 3", "pt_looters Looters 6597069766656 0 8 3",
       nullptr, nullptr,
       "party_templates.txt, line 5: party template pt_looters: faction 8 is past the table: factions.txt holds 4 "
       "factions (0 to 3)"},
      // The towns' icon, drawn on the world map the recording rides onto.
      {"map_icons.txt", "icon_town 1 map_town", "icon_town 1 map_nowhere", nullptr,
       "WARNING: map icon icon_town has no mesh map_nowhere: its parties are drawn without a figure\n",
       "map_icons.txt, line 4: map icon icon_town: names mesh map_nowhere, which the resources lack: the parties with "
       "this icon are drawn without a figure",
       "map_position_display.txt"},
      {"map_icons.txt", "icon_player 0 player_horse 0.2 18", "icon_player 0 player_horse 0.2 200", nullptr, nullptr,
       "map_icons.txt, line 3: map icon icon_player: sound 200 is past the table: sounds.txt holds 125 sounds (0 to "
       "124); it plays nothing"},
      {"particle_systems.txt", "psys_game_rain 16 prt_mesh_rain_1", "psys_game_rain 16 prt_mesh_nowhere", nullptr,
       nullptr,
       "particle_systems.txt, line 3: particle system psys_game_rain: names mesh prt_mesh_nowhere, which the resources "
       "lack: the game stops with \"get_object failed for: prt_mesh_nowhere\" when the system first burns"},
      // A voice's sound, looked up by name as the skin is read.
      {"skins.txt", "0 snd_hide", "0 snd_nowhere", nullptr,
       "WARNING: skin man: voice 0 names sound snd_nowhere, which sounds.txt lacks: the skin is silent there "
       "(Modules/Sample/skins.txt, line 13)\n",
       "skins.txt, line 13: skin man: voice 0 names sound snd_nowhere, which sounds.txt lacks: the skin is silent "
       "there"},
      // A voice kind past the seven occasions: the sound is left out.
      {"skins.txt", "1 snd_unhide", "9 snd_unhide", nullptr,
       "WARNING: skin man: voice 9 is no voice kind (0 to 6): its sound snd_unhide is left out "
       "(Modules/Sample/skins.txt, line 14)\n",
       "skins.txt, line 14: skin man: voice 9 is no voice kind (0 to 6): its sound snd_unhide is left out"},
      {"skins.txt", "white 4294967295 2 2 hair_blond hair_dark", "white 4294967295 2 2 hair_blond hair_grey", nullptr,
       "WARNING: skin man: face texture white names hair texture hair_grey, which the skin's hair textures lack: it "
       "adds nothing (Modules/Sample/skins.txt, line 11)\n",
       "skins.txt, line 11: skin man: face texture white names hair texture hair_grey, which the skin's hair textures "
       "lack: it adds nothing"},
      {"troops.txt", "trp_looter Looter Looters 0 0 0 2 0 0", "trp_looter Looter Looters 0 0 0 2 99 0", nullptr,
       nullptr,
       "troops.txt, line 27: troop trp_looter: upgrade troop 99 is past the table: troops.txt holds 11 troops (0 to "
       "10); it never upgrades to it"},
      // The player's first item with modifier 50 in its word's top byte
      // (50 << 24): the data holds 43 modifiers.
      {"troops.txt", "  12 0 5 0 6 0", "  12 838860800 5 0 6 0", nullptr, nullptr,
       "troops.txt, line 3: troop trp_player: item itm_sword: modifier 50 is past the table: "
       "Data/item_modifiers.txt holds 43 item modifiers (0 to 42); the item is plain"},
      // The skin in the flags' low four bits: the sample has one skin.
      {"troops.txt", "trp_looter Looter Looters 0 0 0 2 0 0", "trp_looter Looter Looters 5 0 0 2 0 0", nullptr,
       nullptr,
       "troops.txt, line 27: troop trp_looter: skin 5 is past the table: skins.txt holds 1 skin (0 to 0); its men "
       "have no body to be drawn with"},
      {"scenes.txt", "-0.5 0x00000000300004000003200000000000\n  1 2\n  2 1 3",
       "-0.5 0x00000000300004000003200000000000\n  1 2\n  2 1 30", nullptr, nullptr,
       "scenes.txt, line 7: scene scn_village: chest 1: troop 30 is past the table: troops.txt holds 11 troops (0 to "
       "10)"},
      {"scenes.txt", "-0.5 0x00000000300004000003200000000000\n  1 2\n", "-0.5 0x00000000300004000003200000000000\n  1 7\n",
       nullptr, nullptr,
       "scenes.txt, line 7: scene scn_village: passage 0: scene 7 is past the table: scenes.txt holds 6 scenes (0 to "
       "5); 100000 leaves the scene"},
      // The town's first spawn record's entry point, told where it is read.
      {"mission_templates.txt", "  0 9 256 0 1 2 0 3\n", "  70 9 256 0 1 2 0 3\n", nullptr,
       "WARNING: mission template town_default: spawn record 0: entry point 70 is past the 64 entry points (0 to "
       "63): its men come in at entry point 63 (Modules/Sample/mission_templates.txt, line 4)\n",
       "mission_templates.txt, line 4: mission template town_default: spawn record 0: entry point 70 is past the 64 "
       "entry points (0 to 63): its men come in at entry point 63"},
      {"mission_templates.txt", "  0 9 256 0 1 2 0 3\n", "  0 9 256 0 1 2 0 30\n", nullptr, nullptr,
       "mission_templates.txt, line 3: mission template town_default: spawn record 0: item 30 is past the table: "
       "item_kinds1.txt holds 13 item kinds (0 to 12)"},
      // The partner troop in the speaker word's low twelve bits (9 in the
      // sample, 63 here).
      {"conversation.txt", "dlga_lord:news 65545 20", "dlga_lord:news 65599 20", nullptr, nullptr,
       "conversation.txt, line 5: dialog line dlga_lord:news: its partner troop 63 is past the table: troops.txt holds "
       "11 troops (0 to 10); no one is ever spoken to with it"},
      {"meshes.txt", "mesh_town 0 pic_town1", "mesh_town 0 pic_nowhere", nullptr, nullptr,
       "meshes.txt, line 3: mesh mesh_town: names mesh pic_nowhere, which the resources lack: what shows it goes "
       "without it"},
      {"menus.txt", "outside_Eastford. none", "outside_Eastford. pic_nowhere", nullptr, nullptr,
       "menus.txt, line 13: Game menu start_road: names mesh pic_nowhere, which the resources lack: the menu is shown "
       "without its picture"},
      {"presentations.txt", "prsnt_game_start 0 0 1", "prsnt_game_start 0 9 1", nullptr, nullptr,
       "presentations.txt, line 3: presentation prsnt_game_start: background mesh 9 is past the table: meshes.txt "
       "holds 4 meshes (0 to 3); it is shown without one"},
      {"item_kinds1.txt", "itm_spear Spear Spears 1 spear_a 0", "itm_spear Spear Spears 1 spear_nowhere 0", nullptr,
       nullptr,
       "item_kinds1.txt, line 7: item kind itm_spear: names mesh spear_nowhere, which the resources lack: the item is "
       "drawn without it"},
      {"tableau_materials.txt", "tab_game_character_sheet 0 default", "tab_game_character_sheet 0 mat_nowhere",
       nullptr, nullptr,
       "tableau_materials.txt, line 2: tableau material tab_game_character_sheet: names material mat_nowhere, which "
       "the resources lack: it draws with \"default\""},
      // The sample has 6 samples.
      {"sounds.txt", "snd_gong 0 1 1", "snd_gong 0 1 9", nullptr, nullptr,
       "sounds.txt, line 11: sound snd_gong: sample 9 is past the table: sounds.txt holds 6 samples (0 to 5); it "
       "plays nothing there"},
      // Files the sounds and the music name (the module scans its Sounds).
      {"sounds.txt", "gong.wav 1", "gong_nowhere.wav 1", nullptr, nullptr,
       "sounds.txt, line 4: sample gong_nowhere.wav: no such file in the module's Sounds nor in the game's sounds: it "
       "plays nothing"},
      {"music.txt", "town.wav", "town_nowhere.wav", nullptr, nullptr,
       "music.txt, line 3: track town_nowhere.wav: no file Modules/Sample/Music/town_nowhere.wav: the game cannot play "
       "it (\"Error: Unable to load\" in the log)"},
      // The player's party: its faction, then its icon (the flags' low byte).
      {"parties.txt", "p_main_party Player's_Party 0 0 0 3", "p_main_party Player's_Party 0 0 0 9", nullptr, nullptr,
       "parties.txt, line 3: party p_main_party: faction 9 is past the table: factions.txt holds 4 factions (0 to 3)"},
      {"parties.txt", "p_main_party Player's_Party 0 0 0 3", "p_main_party Player's_Party 7 0 0 3", nullptr, nullptr,
       "parties.txt, line 3: party p_main_party: icon 7 is past the table: map_icons.txt holds 3 map icons (0 to 2); "
       "the party is drawn without a figure"},
      // The looters' scripted behaviour set to going after a party (1), the
      // party 40 of eight.
      {"parties.txt", "p_looter_band Looter_Band 6597069766656 0 2 2 88 2 2 0 0",
       "p_looter_band Looter_Band 6597069766656 0 2 2 88 1 2 40 0", nullptr, nullptr,
       "parties.txt, line 6: party p_looter_band: its scripted behaviour 1 goes after party 40, which parties.txt "
       "does not hold: it has no one to go after"},
  });
}

// A number written with a '+' reads as the number: the looters' template with
// every count so written plays as the sample does.
TEST_F(BrokenModule, APlusSignIsRead) {
  run_rows({{"party_templates.txt", "pt_looters Looters 6597069766656 0 2 3 2 3 10 0 3 0 2 1",
             "pt_looters Looters 6597069766656 +0 +2 +3 +2 +3 +10 +0 +3 +0 +2 +1"}});
}

}  // namespace
