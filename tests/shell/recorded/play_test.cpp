// The recorded play under data/inputs/ replayed by the built game, headless:
// each file's clicks land on the buttons it was recorded against, so its log
// lists the windows a player opens that way, in order, and the run ends by
// itself once the input is played out.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/settings/game_options.h"
#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_program;

class RecordedPlay : public test::recorded_replay {
 protected:
  // Replays the data folder's recording of that name and returns the log.
  std::string replay(const std::string& file) {
    const std::string input = std::string(HOOFMARCH_DATA_DIR) + "/inputs/" + file;
    EXPECT_TRUE(fs::exists(input)) << input;
    return replay_input(input);
  }
};

// Each line is looked for after the one before it.
void expect_in_order(const std::string& log, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of:\n" << log;
    at = found + line.size();
  }
}

// How many times the line stands in the log.
std::size_t occurrences(const std::string& log, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

// controls.dat as the controls window writes it: the count 37, then each
// control's two keys (words 1 + 2c and 2 + 2c); the controls named hold
// their first key and no second one, and no control is without a first key.
void expect_controls_file(const fs::path& path, const std::vector<std::pair<int, std::int32_t>>& first_keys) {
  const std::string keys = read_text(path);
  ASSERT_EQ(keys.size(), 4u + 37u * 8u) << path;
  const auto word = [&keys](std::size_t i) {
    std::int32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v * 256 + static_cast<unsigned char>(keys[i * 4 + static_cast<std::size_t>(b)]);
    return v;
  };
  EXPECT_EQ(word(0), 37);
  for (const auto& [control, first] : first_keys) {
    SCOPED_TRACE(control);
    EXPECT_EQ(word(1 + 2 * static_cast<std::size_t>(control)), first);
    EXPECT_EQ(word(2 + 2 * static_cast<std::size_t>(control)), -1);
  }
  for (std::size_t c = 0; c < 37; ++c) EXPECT_NE(word(1 + 2 * c), -1) << "control " << c << " lost its key";
}

// A recording and the lines its log shows, each after the one before.
struct windows_row {
  const char* file;
  std::vector<std::string> lines;
};

void PrintTo(const windows_row& r, std::ostream* out) { *out << r.file; }

// Each recording below is replayed in a test of its own (a process of its
// own under ctest, so that the runs spread over the cores), in a home of its
// own: each was made as a player's first game. A recording added to the
// list is a test of its own without more ado.
const std::vector<windows_row>& windows_rows() {
  // Windows: 0 message box, 1 choice, 3 launch, 4 main menu, 5 in-game menu
  // (the map's game menu), 6 meeting, 7 world map, 8 inventory, 9 party
  // name, 10 mission briefing, 11 debrief, 12 party, 13 quests, 14 mission screen, 15 character,
  // 16 conversation, 18 options, 19 video options, 20 controls, 21 save and
  // load, 17 factions, 23 game menu, 24 character statistics,
  // 25 game log, 26 notes, 28 the front end's timed window (the credits),
  // 29 face generator.
  static const std::vector<windows_row> rows = {
      // The made character is put on the map (the menu after creation leaves
      // for it at once); the town beside the party, clicked, opens its menu.
      {"new_character.txt",
       {"Window 23 on top.", "Window 1 on top.", "Window 15 on top.", "Window 29 on top.",
        "Window 23 on top.\nWindow 7 on top.", "Window 23 on top.", "Window 15 on top.", "Window 23 on top.",
        "Window 12 on top.", "Window 23 on top.", "Window 8 on top.", "Window 23 on top.", "Window 8 on top.",
        "Window 23 on top."}},
      // The talk starts in the conversation window (not the meeting), and
      // leaving the retinue be saves the game on the way to the map.
      {"lord_and_notes.txt",
       {"Window 23 on top.", "Window 16 on top.", "Window 26 on top.", "Window 25 on top.", "Window 16 on top.",
        "Window 6 on top.", "Savegame succeded...", "Window 7 on top."}},
      // The bar's Quests button opens the quests window, left with Done;
      // then the inventory and the party, each back to the map, which the
      // travel, the camera and the waiting keep.
      {"world_map.txt",
       {"Window 6 on top.", "Window 7 on top.", "Window 13 on top.", "Window 7 on top.", "Window 8 on top.",
        "Window 7 on top.", "Window 12 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // An order given before any group is chosen goes to the whole
      // company, as the battle starts with all of it chosen.
      {"battle_order_at_start.txt", {"Window 14 on top.", "Message: Everyone, hold this position!"}},
      // Each order's message names the groups that hear it: everyone, then
      // the infantry alone.
      {"battle_orders.txt",
       {"Window 14 on top.", "Message: Everyone, hear me!\nMessage: Everyone, hold this position!",
        "Message: infantry, hear me!\nMessage: infantry, charge!\nMessage: Everyone, hear me!\n"
        "Message: Everyone, charge!",
        "Window 18 on top.", "Window 20 on top.", "Window 18 on top.", "Window 19 on top.",
        "Window 18 on top.", "Window 14 on top.", "Mission over: team 0: ", "Window 11 on top.",
        "Window 23 on top.", "Window 12 on top.", "Window 23 on top."}},
      // The whole road from a new game: the character and its face (saving
      // "Whenever I want", so no autosave follows), the map at once, the town
      // beside the party met, its merchant and his trade, the lord's talk and
      // notes from the first menu, which the talk comes back to (the town's
      // meeting still stands) and whose "Start the game" opens the map
      // unsaved, the map's bar, the looter band met and fought, its spoils,
      // the party after the battle, the map again (unsaved), "Save and exit"
      // from the in-game menu, the main menu's load and the loaded game's map.
      {"campaign_road.txt",
       {"Window 1 on top.", "Window 15 on top.", "Window 29 on top.", "Window 23 on top.\nWindow 7 on top.",
        "Window 23 on top.", "Window 16 on top.", "Window 8 on top.", "Window 16 on top.", "Window 23 on top.",
        "Window 16 on top.", "Window 26 on top.", "Window 25 on top.", "Window 16 on top.",
        "Window 23 on top.\nWindow 7 on top.",
        "Window 13 on top.", "Window 7 on top.", "Window 8 on top.", "Window 7 on top.", "Window 15 on top.",
        "Window 7 on top.", "Window 12 on top.", "Window 7 on top.", "Window 23 on top.", "Window 14 on top.",
        "Mission over: team 0: ", "Window 11 on top.", "Window 23 on top.", "Window 8 on top.", "Window 23 on top.",
        "Window 12 on top.", "Window 23 on top.\nWindow 7 on top.", "Window 5 on top.",
        "Savegame succeded...", "Window 4 on top.", "Window 21 on top.", "Window 3 on top.", "launch complete.",
        "Window 7 on top."}},
      // F12 saves on the map into the game's slot; "Quit without saving"
      // leaves for the main menu writing nothing more, and the slot's load
      // launches the quick-saved game onto the map.
      {"map_quick_save_restored.txt",
       {"Window 7 on top.", "Savegame succeded...", "Window 5 on top.", "Window 4 on top.", "Window 21 on top.",
        "Window 3 on top.", "launch complete.", "Window 7 on top.", "The recorded input is played out."}},
      // F12 saves on the map at once. The game menu's "Save and Exit" saves
      // on the way to the main menu; its restore starts the game again from
      // that save (the launch window), and its tutorial starts a new game in
      // the tutorial's menu.
      {"save_restore_and_tutorial.txt",
       {"Window 7 on top.", "Savegame succeded...", "Window 5 on top.", "Savegame succeded...", "Window 4 on top.",
        "Window 21 on top.", "Window 3 on top.", "Window 7 on top.", "Window 5 on top.", "Window 7 on top.",
        "Window 5 on top.", "Savegame succeded...", "Window 4 on top.", "Window 3 on top.", "New game started.",
        "Window 23 on top."}},
      // The player's own fight ends in a quick save, which a battle refuses.
      {"battle_fighting.txt", {"Window 14 on top.", "Message: You cannot save during a battle."}},
      // Off the horse at the field's edge, the action key asks whether to
      // leave (a box, 0, over the battle); "Yes" ends the battle at once,
      // the enemy still standing but for the one the player's men killed,
      // and the result follows.
      {"battle_leave_area.txt",
       {"Window 14 on top.", "Window 0 on top.", "Window 14 on top.",
        "Mission over: team 0: 7 standing, 0 wounded, 0 killed, 0 fled; team 1: 4 standing, 0 wounded, 1 killed, 0 "
        "fled",
        "Window 11 on top."}},
      // The sheet's statistics window (24): the export's notice, the
      // import's question and its notice, each a box (0) over it.
      {"character_export.txt",
       {"Window 23 on top.", "Window 15 on top.", "Window 24 on top.", "Window 0 on top.", "Window 24 on top.",
        "Window 0 on top.", "Window 24 on top.", "Window 0 on top.", "Window 24 on top.", "Window 15 on top.",
        "Window 23 on top."}},
      {"merchant_and_chest.txt",
       {"Window 16 on top.", "Window 8 on top.", "Window 16 on top.", "Window 23 on top.", "Window 8 on top.",
        "Window 23 on top."}},
      // A farmer hired through the merchant's talk: the party window (12)
      // over the talk and back.
      {"merchant_hire.txt",
       {"Window 23 on top.", "Window 16 on top.", "Window 12 on top.", "Window 16 on top.",
        "Window 23 on top.\nThe recorded input is played out."}},
      // The lord's other business: the party window with his retinue, back
      // to the talk, the meeting, whose leave saves on the way to the map.
      {"lord_business.txt",
       {"Window 16 on top.", "Window 12 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The merchant's chest (8) from his talk, and back to the talk.
      {"merchant_store.txt",
       {"Window 23 on top.", "Window 16 on top.", "Window 8 on top.",
        "Window 16 on top.\nThe recorded input is played out."}},
      // Men given into the lord's retinue: the same road through the party
      // window.
      {"lord_men_given.txt",
       {"Window 16 on top.", "Window 12 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // Both companies looked over: the party window again, nothing moved.
      {"lord_review.txt",
       {"Window 16 on top.", "Window 12 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // Captives handed over by the lord, then sold to him: the party
      // window over his talk and back.
      {"lord_captives.txt",
       {"Window 16 on top.", "Window 12 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // His character sheet (15), asked for either way, straight over his
      // talk: no saving question (1) first.
      {"lord_himself.txt",
       {"Window 16 on top.\nWindow 15 on top.\nWindow 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      {"lord_judge.txt",
       {"Window 16 on top.\nWindow 15 on top.\nWindow 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The lord's arms: the inventory window (8) over his talk and back.
      {"lord_arms.txt",
       {"Window 16 on top.", "Window 8 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The same talk, the player's horse refused by the lord's horse place.
      {"lord_horse_refused.txt",
       {"Window 16 on top.", "Window 8 on top.", "Window 16 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // On foot up the village's lane: the talk prompt names the merchant
      // (standing six paces north) once the player is within reach, and the
      // action key opens the talk with him there, over the lane; F12 saves
      // the game (a walk is no battle); Tab leaves the lane through the
      // debrief for the village's menu. The lane is
      // outdoors: the scene's pine and two bushes grow in its terrain, beside
      // the generated grass. Then the tavern, a room without terrain (no
      // flora line), the same way with the farmer sitting there.
      // The lane walked with the settings of a run without shaders, taken
      // before the device is made: its meshes go into the fixed-function
      // vertex pools.
      {"village_lane_without_shaders.txt",
       {"Setting for this run: use_vertex_shaders = 0", "Window 14 on top.", "vdt_regular_ffp:",
        "Mission over: team 0: 1 standing, ", " fled\nWindow 23 on top.\n"
        "The recorded input is played out."}},
      {"village_walk.txt",
       {"Window 23 on top.\nbegin_setup", "Scene flora: 1 trees, 2 plants, ", "end_setup\nWindow 14 on top.",
        "Action prompt: Merchant - Talk\nConversation with Merchant started in the mission.\nWindow 16 on top.",
        "Window 14 on top.", "Saving Game...", "Savegame succeded...", "Mission over: team 0: 1 standing, ",
        " fled\nWindow 23 on top.\nbegin_setup",
        "end_setup\nWindow 14 on top.\nAction prompt: Farmer - Talk\nConversation with Farmer started in the mission.\n"
        "Window 16 on top.",
        "Window 14 on top.", "Mission over: team 0: 1 standing, ", " fled\nWindow 23 on top.\n"
        "The recorded input is played out."}},
      // The lane and the tavern as above, then back to the town, back to
      // the first menu and Lord Aldric's talk, set up in the village's
      // scene (its flora again) after the room without terrain.
      {"village_walk_then_lord.txt",
       {"Conversation with Merchant started in the mission.", "Conversation with Farmer started in the mission.",
        " fled\nWindow 23 on top.\nbegin_setup", "Scene flora: 1 trees, 2 plants, ",
        "end_setup\nWindow 16 on top.\nThe recorded input is played out."}},
      // Saved and left for the main menu (4), whose "Custom battle" starts a
      // game without the map (3): its first menu (23) fights the band (14)
      // until the band has nobody standing; the debrief (11), the result
      // menu, whose "Ride on" ends the game at the main menu (4), unsaved.
      {"custom_battle.txt",
       {"Window 7 on top.", "Window 5 on top.", "Savegame succeded...", "Window 4 on top.", "Window 3 on top.",
        "Window 23 on top.", "Window 14 on top.", "Mission over: team 0: ", "; team 1: 0 standing, ",
        "Window 11 on top.", "Window 23 on top.\nWindow 4 on top.\nThe recorded input is played out."}},
      // Saved and left for the main menu (4), whose "Credits" play them in
      // the second timed window (28).
      {"main_menu_credits.txt",
       {"Window 7 on top.", "Window 5 on top.", "Savegame succeded...", "Window 4 on top.", "Window 28 on top.",
        "The recorded input is played out."}},
      // The notes opened on the quest's page from the game log's Quests tab
      // (the log's key on the map), their links followed from page to page
      // and from the game log (25) back into the notes (26); the log's
      // Locations tab opens the town's notes, whose "Show on Map" brings the
      // map back.
      {"notes_and_links.txt",
       {"Window 7 on top.", "Window 25 on top.", "Window 26 on top.", "Window 25 on top.", "Window 26 on top.", "Window 25 on top.",
        "Window 26 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // The spoils' party window (12) after the first battle (fought on the
      // scene as the build made it), with the recording's cheat setting for the upgrades'
      // experience; its Done comes back to the spoils' menu, whose "Ride on"
      // opens the map.
      {"party_prisoners_and_upgrades.txt",
       {"Setting for this run: cheat_mode = 1", "Window 14 on top.", "Mission over: team 0: ", "Window 11 on top.",
        "Window 23 on top.", "Window 8 on top.", "Window 23 on top.", "Window 12 on top.", "Window 23 on top.",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The cheat setting's keys in the first battle: every enemy knocked
      // down by one key, and the player by another; his men stand.
      {"battle_cheat_keys.txt",
       {"Setting for this run: cheat_mode = 1", "Window 14 on top.",
        "Mission over: team 0: 6 standing, 1 wounded, 0 killed, 0 fled; team 1: 0 standing, ", "Window 11 on top."}},
      // A character made from the first menu with the realistic saving
      // answer, put on the map; the town beside it leads back to the first
      // menu, whose way out to the map after the lord's talk autosaves.
      {"character_and_talk.txt",
       {"Setting for this run: cheat_mode = 1", "Window 1 on top.", "Window 15 on top.", "Window 29 on top.",
        "Window 23 on top.\nWindow 7 on top.", "Window 23 on top.", "Window 15 on top.", "Window 23 on top.",
        "Window 16 on top.", "Window 23 on top.\nSaving Game...", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The lord's talk starts the fight against his retinue (no briefing
      // between); once it is won, the debrief leads to the meeting, whose
      // leave autosaves.
      {"lord_challenge.txt",
       {"Window 16 on top.\nbegin_setup", "Window 14 on top.", "Mission over: team 0: ", "; team 1: 0 standing, ",
        "Window 11 on top.", "Window 6 on top.", "Savegame succeded...",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The rest of the AI-mesh tools; a weld of many edges is refused with
      // its warning, of one done; the edge between two triangles of a
      // subdivision is removed. Discarding the changes ends the battle.
      {"ai_mesh_tools.txt",
       {"Setting for this run: enable_edit_mode = 1", "Scene edit mode entered.", "AI mesh Create AI Mesh: vertices ",
        "AI mesh Break Selected: vertices ", "AI mesh Weld: Action not performed. You must select only 1 edge.",
        "AI mesh Weld: vertices ", "AI mesh Create New Face: vertices ",
        "AI mesh Connect: ", "AI mesh Subdivide: vertices ", "AI mesh Remove: vertices ", "Window 0 on top.",
        "Window 14 on top.", "Mission over: ", "Window 11 on top."}},
      // The edit mode's setting comes from the file; each of the AI-mesh
      // dialog's operations is done (a refused one logs its warning in
      // place of the counts), and leaving saves the scene.
      {"ai_mesh_editor.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 14 on top.", "Scene edit mode entered.",
        "AI mesh Create AI Mesh: vertices ", "AI mesh Subdivide: vertices ", "AI mesh Extrude: vertices ",
        "AI mesh Convert Selection to Vertices: vertices ", " (4 selected), edges ", "AI mesh Fill: vertices ", "AI mesh Grow Selection: vertices ",
        "Window 0 on top.", "Window 14 on top.", "Scene saved to "}},
      // Every brush of the dialog paints where the pointer meets the ground
      // (a stroke that met nothing logs nothing), and leaving saves it.
      {"ground_painting.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 14 on top.", "Scene edit mode entered.",
        "Ground Texture Paint stroke: ", "Ground Elevate stroke: ", "Ground Elevate stroke: ",
        "Ground Elevate clearing stroke: ", "Ground Color Paint stroke: ", "Window 0 on top.", "Window 14 on top.",
        "Scene saved to "}},
      // The objects worked through the dialog and the keys; the dialog's
      // Close leaves the edit mode, whose question saves the scene.
      {"scene_objects_dialog.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 14 on top.", "Scene edit mode entered.",
        "Window 0 on top.", "Window 14 on top.", "Scene saved to "}},
      // Ctrl+Insert twice on the first menu (the left Ctrl, then the
      // right): two screenshots, numbered 1 and 2 in a new folder.
      {"screenshot_keys.txt",
       {"Window 23 on top.", "Screenshot written to ", "/Hoofmarch Screenshots/Sample/hoofmarch1.bmp\n",
        "Screenshot written to ", "/Hoofmarch Screenshots/Sample/hoofmarch2.bmp\n",
        "The recorded input is played out."}},
      // The developer's keys and View commands on the first menu, each
      // where the recording's setting lets it act; the debugger's window
      // opens (a replay's tool window) and its Close closes it; the terrain
      // generator (22) generates and closes back to the menu.
      {"developer_keys.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 23 on top.", "Effect file recompiled.",
        "Module data restored.", "Animation data restored.", "Debug Mode Window requested.",
        "Debug Mode Window opened.", "Debug Mode Window closed.", "Debug mode folder left as it was.",
        "Module data restored.", " language template files written.", " language template files written.",
        "Menu variables are loaded...", "Terrain generator opened over window 23.", "Window 22 on top.",
        "Window 23 on top.\nThe recorded input is played out."}},
      // The debugger's window with the sample's module system: the map's
      // date script stops at its second statement, the day (0) in reg0; one
      // step shows it after the statement ran (1) and stops at the next, and
      // 5 leaves debug mode, so the map runs on.
      {"script_debugger.txt",
       {"Setting for this run: debug_mode = 1", "Debug Mode Window opened.", "Window 7 on top.",
        "Script debugger, script: game_get_date_text, statement 1 frozen: val_add, reg0 = 0, 1\n",
        "Script debugger, script: game_get_date_text, statement 1 run: val_add, reg0 = 1, 1\n",
        "Script debugger, script: game_get_date_text, statement 2 frozen: set_result_string, \"@Day {reg0}\" = 4\n",
        "The recorded input is played out."}},
      // The bar's Terrain button (edit mode only) opens the terrain
      // generator (22) over the map; Close goes back to it.
      {"terrain_from_map.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 7 on top.", "Window 22 on top.",
        "Terrain generated: ", "Terrain generated: ", "Window 7 on top.\nThe recorded input is played out."}},
      // More than a week passes on the map (the camp's rest, then waiting):
      // hungry and out of heart, a man deserts; the evening's report (a box,
      // 0) is closed.
      // A party's menu on the map (a right click) rides after the Looters,
      // into their meeting's menu.
      {"map_party_menu.txt",
       {"Window 6 on top.", "Window 7 on top.", "Window 23 on top.\nThe recorded input is played out."}},
      // The whole map shown by the cheat, a track's tooltip under the pointer:
      // the map stays.
      {"map_tracks.txt", {"Window 6 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // In edit mode Ctrl+T on the map writes the party's position every
      // frame until pressed again, and leaves the map on top (no terrain
      // generator, which the bar's Terrain button opens).
      {"map_position_display.txt",
       {"Setting for this run: enable_edit_mode = 1", "Window 6 on top.", "Window 7 on top.\n;-------------------;\n",
        "Position: ", " ;\n;-------------------;\n", "The recorded input is played out."}},
      // The patrol's battle with the band, clicked on from afar: the party
      // rides at it on the map while the battle's rounds go on.
      {"map_battle_click.txt",
       {"Window 7 on top.", "Window 23 on top.", "Window 7 on top.", "Battle on the map, round: Westmarch Patrol ",
        "The recorded input is played out."}},
      // That battle ridden into: its menu (23) left for the map (7), ridden
      // into again and fought (14) beside the patrol until the band has
      // nobody standing; the debrief (11), the result menu (23) and the map,
      // where nothing is met again.
      {"map_battle_joined.txt",
       {"Battle on the map, round: Westmarch Patrol ", "Window 23 on top.", "Window 7 on top.", "Window 23 on top.",
        "Window 14 on top.", "Mission over: team 0: ", "; team 1: 0 standing, ", "Window 11 on top.",
        "Window 23 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // Nine hours' wait without food, then the bar's Party (12).
      {"party_starving.txt",
       {"Window 7 on top.", "Window 12 on top.\nThe recorded input is played out."}},
      {"long_rest.txt",
       {"Window 7 on top.", "Window 23 on top.", "Window 7 on top.", "Window 0 on top.",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The reports menu (23) opens the factions' report (17), whose Done
      // comes back to it, and the party's name box (9), whose Done opens the
      // map.
      {"reports_and_banner.txt",
       {"Window 7 on top.", "Window 23 on top.", "Window 17 on top.", "Window 23 on top.", "Window 9 on top.",
        "Window 7 on top.\nThe recorded input is played out."}},
      // Attacking from the meeting (6) goes through the mission's briefing
      // (10) into the battle (14) on the random scene, which has its
      // objects file.
      // The outfit changed in the inventory (8) from the map and left.
      {"inventory_outfit.txt",
       {"Window 7 on top.", "Window 8 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // The wheel over both grids of the inventory (8) from the map, and Leave.
      {"inventory_wheel.txt",
       {"Window 7 on top.", "Window 8 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // Ctrl+X in the inventory (8) from the map, with the cheats on.
      {"inventory_cheat_gold.txt",
       {"Window 7 on top.", "Window 8 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // Escape let go in the inventory (8) from the map.
      {"inventory_escape.txt",
       {"Window 7 on top.", "Window 8 on top.", "Window 7 on top.\nThe recorded input is played out."}},
      // The inventory's two questions (0), each asked over it at Leave.
      {"inventory_questions.txt",
       {"Window 7 on top.", "Window 8 on top.", "Window 0 on top.", "Window 8 on top.", "Window 0 on top.",
        "Window 7 on top.\nThe recorded input is played out."}},
      // The first menu's trade (8) over its first-time help (0): refused at
      // the first Leave, paid at the second, back to the menu (23).
      {"trade_beyond_the_purse.txt",
       {"Window 0 on top.", "Window 8 on top.", "Window 23 on top.\nThe recorded input is played out."}},
      // Both sides of the meeting take the field (the player's men as team 0,
      // the retinue as team 1) and fight until the retinue is down.
      {"meeting_battle.txt",
       {"Window 16 on top.", "Window 6 on top.", "Window 10 on top.", "begin_setup", "end_setup",
        "Window 14 on top.", "Mission over: team 0: ", "; team 1: 0 standing, ", "Window 11 on top."}},
      // The camp's head count: the module's presentation in the background
      // window (27), whose Done brings the camp menu back.
      {"camp_tally.txt",
       {"Window 7 on top.", "Window 23 on top.", "Window 27 on top.",
        "Window 23 on top.\nThe recorded input is played out."}},
      // The camp's stock-taking, each report after the option taken (the edit
      // mode's setting logs the messages). The party: the player (level 1, a
      // hero: no wage), two crossbowmen (level 8) and four farmers (level 3).
      // A man's wage is (level + 4) / 2, a fit man's strength level + 3:
      // wages 2 x 6 + 4 x 3 = 24, strength 4 + 2 x 11 + 4 x 6 = 50. Two
      // farmers bruised take 12 off; tending them costs 5 each. The scouts (a
      // crossbowman, two farmers) leave 4 men and come back to 7. The horseman
      // (level 6) adds 5 to the wages and 9 to the strength for 50 silver; the
      // grain costs 20 and lifts the commoners' regard from 10 to 20. The
      // journal names the wounded only when there are any, and the player
      // (a man) is the men's lord.
      {"camp_stock.txt",
       {"Window 7 on top.", "Window 23 on top.",
        "Player's Party: 7 men, 7 fit to fight, 0 wounded; wages 24 silver a week; strength 50; purse 300 silver.",
        "Player's Party: 7 men, 5 fit to fight, 2 wounded; wages 24 silver a week; strength 38; purse 300 silver.",
        "You write in your journal: Player's Party camps with 7 men, 2 of them wounded. The men look to you, my "
        "lord.",
        "The surgeons tend 2 wounded men for 10 silver.",
        "Player's Party: 7 men, 7 fit to fight, 0 wounded; wages 24 silver a week; strength 50; purse 290 silver.",
        "A crossbowman and two farmers ride ahead as scouts.",
        "Player's Party: 4 men, 4 fit to fight, 0 wounded; wages 12 silver a week; strength 27; purse 290 silver.",
        "The scouts ride back into camp: 7 men again.",
        "Player's Party: 7 men, 7 fit to fight, 0 wounded; wages 24 silver a week; strength 50; purse 290 silver.",
        "Player's Party: 8 men, 8 fit to fight, 0 wounded; wages 29 silver a week; strength 59; purse 240 silver.",
        "The Commoners think better of you: their regard is now 20.",
        "Player's Party: 8 men, 8 fit to fight, 0 wounded; wages 29 silver a week; strength 59; purse 220 silver.",
        "You write in your journal: Player's Party camps with 8 men, none of them wounded. The men look to you, my "
        "lord.",
        "You drill the men until dusk.", "Player's Party: 8 men, 8 fit to fight, 0 wounded; wages ",
        "The recorded input is played out."}},
      // Camp made at six in the morning and rested eight hours: in the
      // afternoon the stock-taking offers the captain's training and the
      // baggage. The player starts with strength 9, no athletics and 60 in
      // one-handed weapons; each training adds 1, 1 and 10. The baggage holds
      // only the bundle of arrows just put there (what the player carries is
      // worn, outside the baggage).
      {"camp_training.txt",
       {"Window 7 on top.", "Window 23 on top.",
        "The captain works you hard: your strength is now 10, your athletics 1 and your one-handed weapons 70.",
        "The captain works you hard: your strength is now 11, your athletics 2 and your one-handed weapons 80.",
        "In your baggage: Arrows.", "Things in your baggage: 1; bundles of arrows among them: 1.",
        "The recorded input is played out."}},
      // The night raid's opening messages name the M key; pressed three
      // seconds into the fight it sends the player's men (two crossbowmen
      // and four farmers; the player leads and stays) forward at a walk.
      {"raid_stealth.txt",
       {"Window 23 on top.", "A mist lies over the field;",
        "Press M and your men steal forward through the mist at a walk.", "Window 14 on top.",
        "6 of your men steal forward through the mist at a walk, thirty paces ahead of you.",
        "The recorded input is played out."}},
      // The looter band fallen on out of the night mist (the mist's message
      // at the scene's load), and the N key's reports: the player's seven
      // men (the player, two crossbowmen, four farmers) all whole at the
      // first, whose time counts from 0; the next two 1,200 and 2,100 frames
      // of 1/60 s later (20 s and 35 s, while the band still fights); Enter from the
      // debrief to the result menu. (The victory is checked in a test of
      // its own.)
      {"battle_reports.txt",
       {"Window 7 on top.", "Window 23 on top.", "A mist lies over the field;", "Window 14 on top.",
        "7 of your men still stand against ", " in a hundred, their health 100 in a hundred; 0 seconds since the first "
        "report.",
        "; 20 seconds since the first report.", "; 27 seconds since the first report.", "Mission over: team 0: ",
        "Window 11 on top.", "Window 23 on top."}},
  };
  return rows;
}

// The test's name from the recording's: new_character.txt is new_character.
std::string recording_name(const std::string& file) {
  std::string name = file.substr(0, file.rfind('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class RecordedPlayEachFile : public RecordedPlay, public testing::WithParamInterface<windows_row> {};

TEST_P(RecordedPlayEachFile, OpensItsWindowsInOrderAndEnds) {
  const windows_row& r = GetParam();
  const std::string log = replay(r.file);
  expect_in_order(log, r.lines);
  EXPECT_TRUE(log.ends_with("The recorded input is played out.\nSaving options...\n")) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
  // Every scene the sample plays in (the village of the merchant and the
  // lord, the battle field) has its objects.
  EXPECT_EQ(log.find("Unable to load scene objects"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EachRecording, RecordedPlayEachFile, testing::ValuesIn(windows_rows()),
                         [](const testing::TestParamInfo<windows_row>& info) {
                           return recording_name(info.param.file);
                         });

// The first menu's battle, which meets the looter band (a battle on the map
// that the menu began). The result menu's "Ride on" makes the character
// first, then opens the world map with nobody met: that battle ended with
// the menu, rather than being met again at once.
TEST_F(RecordedPlay, TheFirstMenusBattleIsOverOnceTheMapOpens) {
  const std::string log = replay("first_battle_ride_on.txt");
  expect_in_order(log, {"Window 23 on top.", "Window 14 on top.",
                        "Mission over: team 0: 7 standing, 0 wounded, 0 killed, 0 fled; team 1: 0 standing, 0 "
                        "wounded, 5 killed, 0 fled",
                        "Window 11 on top.", "Window 23 on top.\nWindow 1 on top.", "Window 15 on top.",
                        "Window 29 on top.", "Window 23 on top.\nWindow 7 on top.\nThe recorded input is played out.\n"});
  const std::size_t map = log.rfind("Window 7 on top.");
  ASSERT_NE(map, std::string::npos) << log;
  // No encounter is set up over the map, and no window opens after it.
  EXPECT_EQ(log.find("init_meta_mission complete.", map), std::string::npos) << log.substr(map);
  EXPECT_EQ(log.find("Window ", map + 1), std::string::npos) << log.substr(map);
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
}

// Ctrl+E enters the scene editor only where the settings allow it: a long
// battle each way, so a test each.
TEST_F(RecordedPlay, CtrlEDoesNotEnterTheSceneEditorWithoutTheSetting) {
  EXPECT_EQ(replay("battle_orders.txt").find("Scene edit mode entered."), std::string::npos);
}

TEST_F(RecordedPlay, CtrlEEntersTheSceneEditorWhereTheSettingsAllowIt) {
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "enable_edit_mode = 1\n";
  expect_in_order(replay("battle_orders.txt"), {"Window 14 on top.", "Scene edit mode entered."});
}

// The recorded editing moves every scene object and adds and deletes a
// barrel; "Yes, save" writes the scene into the module's own folder (never
// into the build's generated copy, which stays as it was): as many records
// as before, the moved ones at new places. A second run loads the saved
// scene and edits and saves it again.
TEST_F(RecordedPlay, TheSceneEditorSavesItsEditIntoTheModulesOwnSceneFile) {
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "enable_edit_mode = 1\n";
  const fs::path generated =
      fs::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  const std::string before = read_text(generated);
  const fs::path saved = home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  ASSERT_FALSE(fs::exists(saved));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::string log = replay("scene_editor.txt");
    expect_in_order(log, {"Window 14 on top.", "Scene edit mode entered.", "Window 0 on top.", "Window 14 on top.",
                          "Scene saved to ", "The recorded input is played out.\n"});
    EXPECT_EQ(log.find("Unable to load scene objects"), std::string::npos) << log;
    ASSERT_TRUE(fs::exists(saved));
    const std::string after = read_text(saved);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
  }
  EXPECT_EQ(read_text(generated), before);
}

// A save the system refuses (here the module's scene folder is a file, which
// stops even a user whom the mode bits do not stop) is told to the player: a
// notice over the battle names the file and what went wrong, the log holds
// the same sentence, and nothing is written.
TEST_F(RecordedPlay, ASceneSaveThatCannotBeWrittenIsToldToThePlayer) {
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "enable_edit_mode = 1\n";
  const fs::path folder = home.data() / "Modules" / "Sample" / "SceneObj";
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  const std::string log = replay("scene_editor.txt");
  // The notice names the file from the data folder, the log line before it
  // with its whole path.
  const std::string sentence =
      "The scene could not be saved to Modules/Sample/SceneObj/scn_field_battle.sco: Not a directory. The file there "
      "was not changed. Your edits stay in this scene until you leave it: enter the editor again (Ctrl+E) and leave "
      "it to save them once the file can be written.\n";
  expect_in_order(log, {"Scene edit mode entered.", "Window 0 on top.", "Window 14 on top.",
                        "The scene was not saved to " + (folder / "scn_field_battle.sco").string() +
                            ": Not a directory\n",
                        sentence, "Window 0 on top.", "The recorded input is played out.\n"});
  EXPECT_EQ(log.find("Scene saved to "), std::string::npos) << log;
  EXPECT_EQ(read_text(folder), "not a folder");
}

// The sample's party holds its men within the leader's limits: over more
// than a week of waiting only hunger and low morale make a man desert, once,
// on the tenth evening, so the waiting shows a single report.
TEST_F(RecordedPlay, AWeekWithoutFoodEndsInASingleDesertionReport) {
  const std::string log = replay("long_rest.txt");
  std::size_t boxes = 0;
  for (std::size_t at = log.find("Window 0 on top."); at != std::string::npos; at = log.find("Window 0 on top.", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 1u) << log;
}

// Three switches of the options window changed in a battle: the file the
// game writes as it ends holds them, and the other settings as they were.
TEST_F(RecordedPlay, OptionsChangedInABattleAreKeptInTheOptionsFile) {
  expect_in_order(replay("options_kept.txt"),
                  {"Window 14 on top.", "Window 18 on top.", "Window 14 on top.", "Saving options..."});
  game_options saved;
  saved.invert_mouse_y = 7;  // not a value the file can hold: it must be read
  ASSERT_TRUE(read_options(saved));
  EXPECT_EQ(saved.invert_mouse_y, 1);
  EXPECT_EQ(saved.show_attack_direction, 1);
  EXPECT_EQ(saved.report_damage, 0);
  EXPECT_EQ(saved.report_casualties, 1);
  EXPECT_EQ(saved.show_names_of_friendly_troops, 1);
}

// The option screens' drop-down lists and the key bindings, as a player
// meets them: "Faster" from the combat speed list (its top line) and "Off"
// from the blood list (its lowest) are the options saved as the game ends;
// the action bound to Tab takes the key from "leave location", which then
// gets F, and Done writes controls.dat (the count, then each control's two
// keys); the video options' Done rewrites ruv_config.txt and, for the
// environment shadows, tells first that the change comes later.
TEST_F(RecordedPlay, OptionListsAndNewKeysAreKeptInTheirFiles) {
  expect_in_order(replay("options_lists_and_keys.txt"),
                  {"Window 14 on top.", "Window 18 on top.", "Window 20 on top.", "Window 18 on top.",
                   "Window 19 on top.", "Window 0 on top.", "Window 19 on top.", "Window 18 on top.",
                   "Window 14 on top.", "Saving options..."});
  game_options saved;
  saved.combat_speed = 7;  // not a value the file can hold: it must be read
  ASSERT_TRUE(read_options(saved));
  EXPECT_EQ(saved.combat_speed, 2);
  EXPECT_EQ(saved.blood_stains, 0);
  EXPECT_EQ(saved.environment_shadows, 0);
  EXPECT_EQ(saved.combat_ai, 2);  // the lists not opened keep their choice
  EXPECT_EQ(saved.damage_to_player, 0);

  const fs::path settings = home.path() / "xdg" / "Hoofmarch";
  expect_controls_file(settings / "controls.dat", {{0, 17}, {4, 15}, {5, 57}, {6, 224}, {11, 33}, {36, 88}});
  EXPECT_NE(read_text(settings / "ruv_config.txt").find("texture_detail = 50"), std::string::npos);
}

// The controls window's "Set default keys" and "Undo changes": the action
// bound to Tab leaves "leave location" without a key (Done is off); the
// defaults give every control its key back and count as a change, so Done
// writes them with the jump then bound to G. Opened again, the jump bound to
// H and "Undo changes" bring back G and leave nothing changed: Done writes
// nothing, and the file keeps G.
TEST_F(RecordedPlay, DefaultKeysAndUndoReachTheControlsFile) {
  expect_in_order(replay("controls_default_and_undo.txt"),
                  {"Window 14 on top.", "Window 18 on top.", "Window 20 on top.", "Window 18 on top.",
                   "Window 20 on top.", "Window 18 on top.", "Window 14 on top."});
  expect_controls_file(home.path() / "xdg" / "Hoofmarch" / "controls.dat",
                       {{0, 17}, {4, 33}, {5, 34}, {11, 15}, {36, 88}});
}

// Done held while a control has no key: the action bound to Tab takes it
// from "leave location", and a click on Done then leaves the window where it
// is (the controls window is opened once and left once) and writes nothing;
// "leave location" bound to F, Done writes both keys.
TEST_F(RecordedPlay, DoneStaysHeldWhileAControlHasNoKey) {
  const std::string log = replay("controls_done_held.txt");
  expect_in_order(log, {"Window 14 on top.", "Window 18 on top.", "Window 20 on top.", "Window 18 on top.",
                        "Window 14 on top.", "The recorded input is played out."});
  EXPECT_EQ(occurrences(log, "Window 20 on top."), 1u);
  EXPECT_EQ(occurrences(log, "Window 18 on top."), 2u);
  expect_controls_file(home.path() / "xdg" / "Hoofmarch" / "controls.dat", {{4, 15}, {11, 33}});
}

// A controls.dat left by an earlier game is read as the game starts and its
// keys drive the play: with "move forward" (control 0) on J (36) and
// "action" (control 4) on K (37), every other control on its default key,
// the recording rides to the field's edge with J and dismounts and asks to
// leave with K, and the battle ends as the default keys' recording of the
// same play does. Without the file, J and K do nothing and the battle goes
// on to the end of the input.
TEST_F(RecordedPlay, AnEarlierGamesKeysDriveThePlay) {
  const std::vector<std::int32_t> first_keys = {17, 31, 30, 32, 37, 57, 224, 225, 238, 239, 43, 15, 42,
                                                41, 19, 46, 23, 25, 16, 38, 14, 59, 60, 61, 62, 63,
                                                64, 65, 66, 67, 87, 2,  3,  4,  5,  6,  88};
  std::vector<std::int32_t> words = {37};
  for (std::size_t c = 0; c < first_keys.size(); ++c) {
    words.push_back(c == 0 ? 36 : first_keys[c]);
    words.push_back(-1);
  }
  std::string bytes;
  for (std::int32_t w : words)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(w) >> (8 * b)) & 0xFFu));
  ASSERT_EQ(bytes.size(), 4u + 37u * 8u);
  const fs::path file = home.path() / "xdg" / "Hoofmarch" / "controls.dat";
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;

  expect_in_order(replay("battle_leave_area_own_keys.txt"),
                  {"Window 14 on top.", "Window 0 on top.", "Window 14 on top.",
                   "Mission over: team 0: 7 standing, 0 wounded, 0 killed, 0 fled; team 1: 4 standing, 0 wounded, 1 "
                   "killed, 0 fled",
                   "Window 11 on top."});
}

// The sheet's export writes the character as the player made him in the
// recording: all his attribute, skill and weapon points spent, one line for
// each of the 42 skills of the table between the attributes and the seven
// weapon lines, the groups parted by empty lines, the face as two
// hexadecimal words; the import that follows reads the same file back.
TEST_F(RecordedPlay, TheExportedCharacterFileHoldsTheMadeCharacter) {
  replay("character_export.txt");
  const std::string text = read_text(home.path() / "xdg" / "Hoofmarch" / "CharExport" / "Player.txt");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "every line ends with a new line";
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 67u) << text;
  EXPECT_EQ(lines[0], " charfile_version = 1");
  EXPECT_EQ(lines[1], "name = Player");
  EXPECT_EQ(lines[5], "attribute_points = 0");
  EXPECT_EQ(lines[6], "skill_points = 0");
  EXPECT_EQ(lines[7], "weapon_points = 0");
  EXPECT_EQ(lines[9].rfind("strength = ", 0), 0u);
  EXPECT_EQ(lines[12].rfind("charisma = ", 0), 0u);
  EXPECT_EQ(lines[14].rfind("trade = ", 0), 0u);  // the table's first skill
  for (std::size_t blank : {4u, 8u, 13u, 56u, 64u}) EXPECT_EQ(lines[blank], "") << "line " << blank + 1;
  EXPECT_EQ(lines[57].rfind("one_handed_weapons = ", 0), 0u);
  EXPECT_EQ(lines[63].rfind("firearms = ", 0), 0u);
  const std::regex face("face_key_[12] = [0-9a-f]+");
  EXPECT_TRUE(std::regex_match(lines[65], face)) << lines[65];
  EXPECT_TRUE(std::regex_match(lines[66], face)) << lines[66];
}

// A player who turned the tutorials off in ruv_config.txt still makes his
// character, but starts it with leadership 3 and prisoner management 2 (the
// sample's troop has 0 and 1, and allows up to 10 of each). The recording
// spends all five of his skill points elsewhere, trade first (0 before), and
// his export holds the granted levels beside them.
TEST_F(RecordedPlay, AGameWithoutTutorialsStartsItsLeaderWithLeadershipAndPrisonerManagement) {
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "skip_tutorial = 1\n";
  // No help over the face generator, which the tutorials would have shown
  // (a box, 0, over 29).
  expect_in_order(replay("character_no_tutorials.txt"),
                  {"Window 1 on top.", "Window 15 on top.", "Window 0 on top.", "Window 15 on top.",
                   "Window 29 on top.\nWindow 23 on top.", "Window 15 on top.", "Window 24 on top.",
                   "Window 15 on top.", "Window 23 on top."});
  const std::string text = read_text(home.path() / "xdg" / "Hoofmarch" / "CharExport" / "Player.txt");
  for (const char* line : {"\nskill_points = 0\n", "\ntrade = 1\n", "\nleadership = 3\n", "\nprisoner_management = 2\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
}

// Every report of the battle gives the spirit its counts make: 50 and half
// of the lead over the men standing on both sides, in a hundred. The raid
// is won: the gong's message, once reports were asked for, hails the player
// by the name the game holds and counts the men the mission's end counts,
// and the lord's task against the band (spawned from the sample's "Looters"
// template) is done.
TEST_F(RecordedPlay, TheRaidsReportsFollowTheMenStandingAndItsVictoryEndsTheLordsTask) {
  const std::string log = replay("battle_reports.txt");
  const std::regex report(R"((\d+) of your men still stand against (\d+); their spirit is (\d+) in a hundred)");
  int reports = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), report), end; it != end; ++it) {
    const int ours = std::stoi((*it)[1]);
    const int theirs = std::stoi((*it)[2]);
    ASSERT_GT(ours + theirs, 0);
    EXPECT_EQ(std::stoi((*it)[3]), 50 + 50 * (ours - theirs) / (ours + theirs)) << (*it)[0];
    ++reports;
  }
  EXPECT_EQ(reports, 3) << log;
  std::smatch won;
  ASSERT_TRUE(std::regex_search(log, won,
                                std::regex(R"(Victory, Player! (\d+) of your men still stand as the gong sounds\.\n)"
                                           R"((?:.*\n)*?Mission over: team 0: (\d+) standing, .*; team 1: 0 standing, )")))
      << log;
  EXPECT_EQ(won[1], won[2]);
  expect_in_order(log, {"Victory, Player! ", "Lord Aldric's task is done: the road is free of Looters.\n",
                        "Mission over: "});
}

// The raid of battle_reports.txt in a home of its own (the fight follows the
// options): off his horse while the men fight, the player walks to the
// weapon a dead looter dropped, the spear the sample's looters carry; the
// prompt offers it and the action key takes it.
TEST_F(RecordedPlay, TheWeaponADeadManDroppedIsPickedUpWithTheActionKey) {
  const std::string log = replay("battle_pickup.txt");
  expect_in_order(log, {"Window 7 on top.", "Window 23 on top.", "Window 14 on top.",
                        "Action prompt: Spear - Equip\n", "Message: Picking up Spear.",
                        "The recorded input is played out.\n"});
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
}

// The tavern's door on the village lane: its "Go" prompt names the village
// menu's item by the item's door text, and the action key runs that item
// from the lane. The walk ends there, its outcome applied once and no
// debrief between, and the tavern is set up in its place (a room without
// terrain, so no flora line), where the farmer's talk prompt shows; Tab then
// leaves the tavern for the village's menu, a walk having no debrief.
TEST_F(RecordedPlay, TheLanesDoorTakesTheWalkIntoTheTavern) {
  const std::string log = replay("village_passage.txt");
  expect_in_order(log, {"Window 23 on top.\nbegin_setup", "Scene flora: 1 trees, 2 plants, ",
                        "end_setup\nWindow 14 on top.", "Action prompt: Door to the tavern - Go\n"
                        "Mission over: team 0: 1 standing, ",
                        " fled\nbegin_setup\n", "end_setup\nAction prompt: Farmer - Talk\n"
                        "Mission over: team 0: 1 standing, ",
                        " fled\nWindow 23 on top.\nThe recorded input is played out.\n"});
  const auto count = [&log](const std::string& line) { return occurrences(log, line); };
  EXPECT_EQ(count("Mission over: "), 2u) << log;
  EXPECT_EQ(count("begin_setup"), 2u) << log;
  EXPECT_EQ(count("Scene flora: "), 1u) << log;
  EXPECT_EQ(count("Window 11 on top."), 0u) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
}

// A game saved "Whenever I want": the in-game menu's Save writes the game's
// own slot; Save as writes the fifth slot, then over it, then the ninth,
// which the save window's Delete removes again; the other two stay.
TEST_F(RecordedPlay, SaveAsWritesTheChosenSlotsAndDeleteRemovesOne) {
  const std::string log = replay("save_slots.txt");
  expect_in_order(log, {"Window 7 on top.", "Window 5 on top.", "Savegame succeded...", "Window 7 on top.",
                        "Window 21 on top.", "Window 0 on top.", "Savegame succeded...", "Window 5 on top.",
                        "Window 21 on top.", "Window 0 on top.", "Savegame succeded...", "Window 5 on top.",
                        "Window 21 on top.", "Window 0 on top.", "Savegame succeded...", "Window 5 on top.",
                        "Window 21 on top.", "Window 0 on top.", "Window 21 on top.\nWindow 5 on top.",
                        "Window 7 on top.", "Window 5 on top.", "Window 4 on top."});
  std::size_t saves = 0;
  for (std::size_t at = log.find("Savegame succeded..."); at != std::string::npos;
       at = log.find("Savegame succeded...", at + 1))
    ++saves;
  EXPECT_EQ(saves, 4u) << log;
  const fs::path slots = home.path() / "documents" / "Hoofmarch Savegames" / "Sample";
  EXPECT_TRUE(fs::exists(slots / "sg00.sav"));
  EXPECT_TRUE(fs::exists(slots / "sg04.sav"));
  EXPECT_FALSE(fs::exists(slots / "sg08.sav"));
}

// The world map is read from map.txt and prepared once a run: the game
// restored after "Save and Exit" goes through the launch's map steps, which
// log their end, and builds the map's scene again (its parties, tracks and
// lights) on the ground the first game left, read and prepared already.
TEST_F(RecordedPlay, ARestoredGameBuildsItsMapOnTheGroundTheRunReadOnce) {
  const std::string log = replay("save_restore_and_tutorial.txt");
  expect_in_order(log, {"load_map_data complete.", "Init_map complete.", "map mesh built.", "Window 4 on top.",
                        "Window 3 on top.", "load_map_data complete.", "Init_map complete.", "map mesh built.",
                        "World map: 1200 faces, ", "launch complete."});
  const auto count = [&log](const std::string& line) { return occurrences(log, line); };
  EXPECT_EQ(count("map mesh built."), 2u) << log;
  EXPECT_EQ(count("load_map_data complete."), 2u) << log;
  EXPECT_EQ(count("Init_map complete."), 2u) << log;
}

// The main menu's exit button ends the program where it is clicked: the
// game saved on the way out, the main menu up, and the run over before the
// recording's last five seconds ever pass (they would log "The recorded
// input is played out.").
TEST_F(RecordedPlay, TheMainMenusExitEndsTheProgram) {
  const std::string log = replay("main_menu_exit.txt");
  expect_in_order(log, {"Window 7 on top.", "Window 5 on top.", "Savegame succeded...", "Window 4 on top.",
                        "Saving options..."});
  EXPECT_EQ(log.find("The recorded input is played out."), std::string::npos) << log;
  // Nothing opens after the main menu the save left for.
  const std::size_t menu = log.find("Window 4 on top.", log.find("Savegame succeded..."));
  ASSERT_NE(menu, std::string::npos) << log;
  EXPECT_EQ(log.find("Window", menu + 1), std::string::npos) << log;
}

// A name typed into the save-as box: the box starts with the character's
// name, "Player"; " the Boldx" typed after it, Backspace taking the "x" back,
// Enter leaving the field and OK saving. The fifth slot's header (tag,
// version, module version, then the save name and the player name, each
// an int32 length and its characters) holds "Player the Bold" and "Player".
TEST_F(RecordedPlay, ANameTypedIntoTheSaveAsBoxNamesTheSave) {
  const std::string log = replay("save_named.txt");
  expect_in_order(log, {"Window 7 on top.", "Window 5 on top.", "Window 21 on top.", "Window 0 on top.",
                        "Savegame succeded...", "Window 5 on top.", "Window 7 on top."});
  const std::string file = read_text(home.path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg04.sav");
  const auto text_at = [&file](std::size_t at, std::size_t& next) {
    if (file.size() < at + 4) return std::string("(file ends)");
    std::uint32_t n = 0;
    for (int b = 3; b >= 0; --b) n = n * 256 + static_cast<unsigned char>(file[at + static_cast<std::size_t>(b)]);
    if (file.size() < at + 4 + n) return std::string("(file ends)");
    next = at + 4 + n;
    return file.substr(at + 4, n);
  };
  std::size_t next = 0;
  EXPECT_EQ(text_at(12, next), "Player the Bold");
  EXPECT_EQ(text_at(next, next), "Player");
}

// Ctrl+T on the map in edit mode at frame 301 and again at 361: the position
// is written in each frame from the first press up to the one before the
// second, sixty frames, three lines each.
TEST_F(RecordedPlay, EditModesCtrlTOnTheMapWritesThePositionUntilPressedAgain) {
  const std::string log = replay("map_position_display.txt");
  std::size_t positions = 0;
  for (std::size_t at = log.find("\nPosition: "); at != std::string::npos; at = log.find("\nPosition: ", at + 1))
    ++positions;
  EXPECT_EQ(positions, 60u);
  EXPECT_EQ(log.find("Window 22 on top."), std::string::npos);
}

// The terrain generator reached from the map's bar generates a terrain from
// the code it starts with, and with the terrain seed drawn again and the
// river placed, another: the second code has another terrain seed (the low
// 31 bits of its first word, the last eight digits) and the river's bit
// (127, the top bit of its fourth word: digits 17 to 24), which the first
// lacks.
TEST_F(RecordedPlay, TheMapsTerrainButtonGeneratesTheTerrainAgainFromItsChangedCode) {
  const std::string log = replay("terrain_from_map.txt");
  const std::regex generated(R"(Terrain generated: 0x([0-9a-f]{48}), (\d+) x (\d+) cells\.)");
  std::vector<std::string> codes;
  for (std::sregex_iterator it(log.begin(), log.end(), generated), end; it != end; ++it) {
    codes.push_back((*it)[1]);
    EXPECT_GT(std::stoi((*it)[2]), 0);
    EXPECT_GT(std::stoi((*it)[3]), 0);
  }
  ASSERT_EQ(codes.size(), 2u) << log;
  const auto word = [](const std::string& code, int i) {
    return static_cast<std::uint32_t>(std::stoul(code.substr(static_cast<std::size_t>((5 - i) * 8), 8), nullptr, 16));
  };
  EXPECT_NE(word(codes[0], 0) & 0x7FFFFFFFu, word(codes[1], 0) & 0x7FFFFFFFu);
  EXPECT_EQ(word(codes[0], 3) >> 31, 0u);
  EXPECT_EQ(word(codes[1], 3) >> 31, 1u);
}

// The same keys without the cheat setting knock nobody down: the battle
// still runs when the recording ends.
TEST_F(RecordedPlay, TheCheatKeysActOnlyWithTheirSetting) {
  std::string input = read_text(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "battle_cheat_keys.txt");
  const std::size_t setting = input.find("0 config cheat_mode 1\n");
  ASSERT_NE(setting, std::string::npos);
  input.erase(setting, std::string("0 config cheat_mode 1\n").size());
  const fs::path file = home.path() / "no_cheats.txt";
  std::ofstream(file) << input;
  const std::string log = replay_input(file);
  EXPECT_NE(log.find("Window 14 on top.\nThe recorded input is played out.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Mission over"), std::string::npos) << log;
}

// What a player does to the window and the device: Alt+Enter to full screen
// (the adapter's desktop mode) and back to the window, a resize, a maximize
// over the usable area (1920 x 1050) and back, a minimize and restore, a
// switch away that loses the device (the focus going does not pause the
// game) and back that resets it,
// and the device dialog choosing full screen at 800 by 600, which the game
// then runs in. None of it is a setting the player saved: ruv_config.txt is
// not written.
TEST_F(RecordedPlay, WindowAndDeviceChangesReachTheFrameAndSaveNoSettings) {
  const std::string log = replay("window_and_device.txt");
  expect_in_order(log, {"Window 23 on top.", "Display mode switched: full screen 1024 x 768.",
                        "Display mode switched: windowed ", "Window resized: windowed 1280 x 720.",
                        "Window resized: windowed 1920 x 1050.", "Window resized: windowed 1280 x 720.",
                        "Window minimized: the game waits.", "Window restored.", "Device lost.",
                        "Device reset: windowed 1280 x 720.",
                        "Device changed: full screen 800 x 600, HAL (pure hw vp): Null graphics adapter.",
                        "The recorded input is played out.\nSaving options...\n"});
  EXPECT_EQ(log.find("Device settings left as they were."), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt"));
  EXPECT_FALSE(fs::exists(home.path() / "config" / "Hoofmarch" / "ruv_config.txt"));
}

TEST_F(RecordedPlay, AClickOffTheButtonsOpensNothing) {
  // At the height of the lord's option but at the window's left edge, off
  // every option: the game menu stays, and the run still ends.
  const fs::path input = home.path() / "off.txt";
  std::ofstream(input) << "60 move 20 904\n61 button 0 down\n62 button 0 up\n";
  ASSERT_EQ(run_program(env(), "--data " + home.data().string() + " --headless --seed 3 --input " + input.string()),
            0);
  const std::string log = read_text(home.log_file());
  EXPECT_NE(log.find("Window 23 on top.\nThe recorded input is played out.\n"), std::string::npos) << log;
}

// The Westmarch patrol (six and four men, ten) against an outlaw band of at
// most `most` men, in the rounds of their battle on the map in the log. Each
// round costs men, so from round to round neither side ever has more than
// before; the sample ends a battle once a side has nobody fit to fight left
// (all its men wounded), and an outlaw band so broken is gone from the map:
// the battle's end names the band with as many wounded as men, and the band
// fights no more after it.
void expect_patrol_breaks(const std::string& log, const std::string& band_name, int most) {
  const std::regex round(R"(Battle on the map(, round| over): Westmarch Patrol (\d+) \((\d+) wounded\), )" + band_name +
                         R"( (\d+) \((\d+) wounded\)\.\n)");
  int rounds = 0;
  int patrol = 10;
  int band = most;
  int band_wounded = 0;
  bool over = false;
  for (std::sregex_iterator it(log.begin(), log.end(), round), end; it != end; ++it) {
    SCOPED_TRACE((*it)[0].str());
    ASSERT_FALSE(over) << "a round after the band was broken";
    const int p = std::stoi((*it)[2]);
    const int b = std::stoi((*it)[4]);
    EXPECT_LE(p, patrol);
    EXPECT_LE(b, band);
    EXPECT_LE(std::stoi((*it)[3]), p);
    band_wounded = std::stoi((*it)[5]);
    EXPECT_LE(band_wounded, b);
    patrol = p;
    band = b;
    if ((*it)[1] == " over") {
      over = true;
    } else {
      ++rounds;
    }
  }
  ASSERT_TRUE(over) << log;
  EXPECT_GE(rounds, 1);
  // The band lost men on the way (killed, not only wounded) and ended with
  // nobody fit to fight.
  EXPECT_LT(band, most);
  EXPECT_EQ(band_wounded, band);
  EXPECT_GT(patrol, 0);
  const std::size_t gone = log.find(band_name + " is gone from the map.");
  ASSERT_NE(gone, std::string::npos) << log;
  EXPECT_EQ(log.find(band_name, gone + 1), std::string::npos) << log;
}

// Two parties of the map fight it out while the player waits: word from the
// camp sends the Westmarch patrol after the Looter Band (five).
TEST_F(RecordedPlay, TheWestmarchPatrolRidesDownTheLooterBandWhichIsGoneOnceBroken) {
  const std::string log = replay("map_battle.txt");
  expect_in_order(log, {"Window 7 on top.", "Window 23 on top.", "Window 7 on top.",
                        "Battle on the map, round: Westmarch Patrol ", "Battle on the map over: ",
                        "Looter Band is gone from the map.\n", "The recorded input is played out."});
  EXPECT_TRUE(log.ends_with("The recorded input is played out.\nSaving options...\n")) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
  expect_patrol_breaks(log, "Looter Band", 5);
}

// The "Looters" the new game spawns (three to ten archers, with up to two
// swordsmen as their captives) are outlaws: the Westmarch patrol, of the
// commoners, rides them down on its own while the party waits out the days.
TEST_F(RecordedPlay, TheLootersSpawnedAtTheStartAreRiddenDownByThePatrol) {
  const std::string log = replay("long_rest.txt");
  // The rounds' men, from the patrol's ten and the Looters' count down, are
  // followed round by round below.
  expect_in_order(log, {"Window 7 on top.", "Battle on the map, round: Westmarch Patrol ",
                        "Looters is gone from the map.\n", "The recorded input is played out."});
  EXPECT_EQ(log.find("SCRIPT ERROR"), std::string::npos) << log;
  expect_patrol_breaks(log, "Looters", 10);
}

}  // namespace
