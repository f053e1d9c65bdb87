// The character window's import, as a player meets it: the question first,
// then the player character takes the file's lines (a file of another
// version, with a value that is not a number and attributes beyond the usual
// range, imports whole), and the notice tells the outcome; a file gone after
// the question is told as one that cannot be opened.
#include "screens/character/character_export_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/app/input_state.h"
#include "module/loading/game.h"
#include "module/text/translation_table.h"
#include "screens/character/character_file.h"
#include "script/state/script_state.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

class CharacterExportWindow : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    root = fs::temp_directory_path() / ("hm_charfile_" + std::to_string(::getpid()));
    fs::remove_all(root);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    g_translation_table.set_translation("ui_character_playername_imported_successfully", "%s is back.");
    g_translation_table.set_translation("ui_unable_to_open_import_file", "Cannot open %s");
    g_game = std::make_unique<game>();
    g_game->troops.resize(1);
    troop& t = g_game->troops[0];
    t.name = ruv_string("Aldric");
    t.experience = 5000;
    t.level = 6;
    t.gold = 10;
    t.attributes = {14, 12, 9, 8};
    g_game->player_troop = 0;
    create_game_windows(g_window_manager);
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_input_state = input_state{};
    g_game.reset();
    g_translation_table.clear();
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root);
    test::ui_test::TearDown();
  }
  character_export_window& open() {
    auto* w = dynamic_cast<character_export_window*>(g_window_manager.window(window_id::character_export));
    g_window_manager.set_window(window_id::character_export);
    return *w;
  }
  static message_box_window& box() {
    return *dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  }
  // Clicks import and answers the question with yes.
  static void import_confirmed(character_export_window& w) {
    w.import_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
    ASSERT_EQ(box().answer_target, &w.import_answer);
    *box().answer_target = 0;
    g_window_manager.pop_window();
    g_window_manager.frame(0.02f);
  }
  troop& player() { return g_game->troops[0]; }

  fs::path root;
};

// With no statistics script the screen still shows its ten lines, each
// empty: what the register held before must not leak into them, on the first
// build or on the next.
TEST_F(CharacterExportWindow, TenStatisticsLinesStartEmptyDownThePanel) {
  for (int build = 0; build < 2; ++build) {
    g_script_state.string_registers[0] = ruv_string("left over");
    character_export_window& w = open();
    // The statistics panel: the window's container of text lines.
    ASSERT_NE(w.root, nullptr);
    const container* panel = nullptr;
    for (const auto& c : w.root->children)
      if (const auto* p = dynamic_cast<const container*>(c.get()); p && !p->children.empty()) panel = p;
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->local_position.x, 0.05f);
    EXPECT_FLOAT_EQ(panel->size.y, 0.63f);
    ASSERT_EQ(panel->children.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
      const widget& line = *panel->children[i];
      EXPECT_TRUE(line.text.view().empty()) << i;
      EXPECT_NEAR(line.local_position.y, 0.63f - 0.03f * static_cast<float>(i), 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(w.done_button->local_position.x, 0.7f);
    EXPECT_FLOAT_EQ(w.export_button->local_position.y, 0.6f);
    EXPECT_FLOAT_EQ(w.import_button->local_position.y, 0.5f);
    EXPECT_EQ(w.export_answer, -1);
    EXPECT_EQ(w.import_answer, -1);
  }
}

TEST_F(CharacterExportWindow, AConfirmedImportTakesEveryLineAndSaysSo) {
  character_export_window& w = open();
  const std::string path = character_export_path(player());
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << " charfile_version = 2\n"
                         "name = Aldric_the_Bold\n"
                         "xp = 700\n"
                         "money = lots\n"
                         "strength = 250\n"
                         "agility = -3\n"
                         "face_key_1 = 1f\n";
  import_confirmed(w);
  const troop& t = player();
  EXPECT_EQ(t.name.view(), "Aldric the Bold");
  EXPECT_EQ(t.experience, 700);
  EXPECT_EQ(t.level, 2);
  EXPECT_EQ(t.gold, 0);
  EXPECT_EQ(t.attributes[0], 250);
  EXPECT_EQ(t.attributes[1], -3);
  EXPECT_EQ(t.face_code_1[0], 0x1fu);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(box().mode, 0);
  EXPECT_EQ(box().text.view(), "Aldric the Bold is back.");
}

// Export with no file there writes at once and says so; over a file there
// it asks first: "No" (1) leaves the file as it was, "Yes" (0) writes it in
// the next frame. Import with no file says so before any question.
TEST_F(CharacterExportWindow, ExportingOverAFileAsksAndNoLeavesItUntouched) {
  g_translation_table.set_translation("ui_character_playername_exported_successfully", "%s is written.");
  g_translation_table.set_translation("ui_export_file_for_character_playername_already_exists_overwrite_it",
                                      "%s exists. Overwrite?");
  g_translation_table.set_translation("ui_unable_to_find_character_import_file", "No file.");
  character_export_window& w = open();
  const std::string path = character_export_path(player());
  const auto file_text = [&path] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  w.import_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(box().mode, 0);
  EXPECT_EQ(box().text.view(), "No file.");
  g_window_manager.pop_window();

  w.export_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);  // the click: no file, so the answer is yes
  g_window_manager.frame(0.02f);  // the export
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(box().mode, 0);
  EXPECT_EQ(box().text.view(), "Aldric is written.");
  EXPECT_NE(file_text().find("\nxp = 5000\n"), std::string::npos);
  g_window_manager.pop_window();

  std::ofstream(path, std::ios::trunc) << "money = 99\n";
  for (const std::int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    w.export_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
    EXPECT_EQ(box().text.view(), "Aldric exists. Overwrite?");
    ASSERT_EQ(box().answer_target, &w.export_answer);
    *box().answer_target = answer;
    g_window_manager.pop_window();
    g_window_manager.frame(0.02f);
    if (answer == 1) {
      EXPECT_EQ(g_window_manager.top_id(), window_id::character_export);
      EXPECT_EQ(file_text(), "money = 99\n");
    } else {
      ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
      EXPECT_EQ(box().text.view(), "Aldric is written.");
      EXPECT_EQ(file_text().rfind(" charfile_version = 1\nname = Aldric\nxp = 5000\n", 0), 0u);
    }
  }
}

TEST_F(CharacterExportWindow, AFileGoneAfterTheQuestionIsToldAsNotOpened) {
  character_export_window& w = open();
  const std::string path = character_export_path(player());
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "money = 99\n";
  w.import_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  fs::remove(path);
  *box().answer_target = 0;
  g_window_manager.pop_window();
  g_window_manager.frame(0.02f);
  EXPECT_EQ(player().gold, 10);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(box().text.view(), "Cannot open " + path);
}

}  // namespace
}  // namespace hm
