// A module of the tests' own: the sample module with the scripts of
// tests/modules/script_errors/ in place of its own. Its game_start runs one
// operation for each kind of script error and its second script holds the
// block errors (with edit mode on), so a new game writes each error's line once; it defines no
// other game script, so every other hook is unmapped and answers false,
// letting the engine take its own default. The built game plays it headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/support/shell_test_support.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

class ScriptErrorsModule : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
    // Edit mode, in which an unmatched try_end is told of too.
    fs::create_directories(home.user_folder());
    std::ofstream(home.user_folder() / "ruv_config.txt") << "enable_edit_mode = 1\n";
    home.lay_module_files("script_errors", {"scripts.txt"});
  }
  std::string env() const { return home.env(); }
  test::temp_home home;
};

std::size_t count_of(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
  return n;
}

TEST_F(ScriptErrorsModule, EachErrorIsReportedOnceAndMissingHooksTakeTheEnginesDefaults) {
  ASSERT_EQ(test::run_program(env(), "--data " + home.data().string() + " --headless --seed 3 --frames 60"), 0);
  const std::string log = test::read_text(home.log_file());
  ASSERT_NE(log.find("New game started."), std::string::npos) << log;
  // The operations of game_start in order, each line with its statement.
  const std::vector<std::string> lines = {
      "SCRIPT ERROR ON OPCODE 23: Invalid Script Parameter ID: 4; LINE NO: 0:",
      "SCRIPT ERROR ON OPCODE 701: Invalid Register ID: 200; LINE NO: 1:",
      "SCRIPT ERROR ON OPCODE 900: Invalid Presentation ID: 999; LINE NO: 2:",
      "SCRIPT ERROR ON OPCODE 60: Invalid String ID: 9999; LINE NO: 3:",
      "SCRIPT ERROR ON OPCODE 60: Invalid Quick String ID: 99; LINE NO: 4:",
      "SCRIPT ERROR ON OPCODE 60: Invalid String Register ID: 200; LINE NO: 5:",
      "SCRIPT ERROR ON OPCODE 911: Invalid Mesh ID: 999; LINE NO: 6:",
      "SCRIPT ERROR ON OPCODE 2060: Invalid Menu ID: 999; LINE NO: 7:",
      // The join cost of the farmer (level 3) with neither the join-cost nor
      // the wage hook: (3 x 3 / 20 + 25) x 5 + 2.
      "SCRIPT ERROR ON OPCODE 1528: Invalid Troop ID: 127; LINE NO: 9:",
      "SCRIPT ERROR ON OPCODE 1280: Invalid Quest ID: 999; LINE NO: 10:",
      "SCRIPT ERROR ON OPCODE 2190: Invalid Faction ID: 999; LINE NO: 11:",
      "SCRIPT ERROR ON OPCODE 2167: Invalid Item Kind ID: 9999; LINE NO: 12:",
      "SCRIPT ERROR ON OPCODE 1261: Invalid Scene ID: 999; LINE NO: 13:",
      "SCRIPT ERROR ON OPCODE 1940: Invalid Mission Template ID: 999; LINE NO: 14:",
      "SCRIPT ERROR ON OPCODE 2310: Invalid Party Template ID: 999; LINE NO: 15:",
      "SCRIPT ERROR ON OPCODE 1676: Invalid Map Icon ID: 999; LINE NO: 16:",
      "SCRIPT ERROR ON OPCODE 2156: Invalid Party ID: 99999; LINE NO: 17:",
      "SCRIPT WARNING ON OPCODE 1968: Invalid particle_system ID: 999; LINE NO: 18:",
      "SCRIPT WARNING ON OPCODE 1974: Invalid Scene_prop ID: 9999; LINE NO: 19:",
      "SCRIPT WARNING ON OPCODE 1855: Invalid Scene_prop Instance ID: 9999; LINE NO: 20:",
      "SCRIPT WARNING ON OPCODE 600: Invalid Sound ID: 9999; LINE NO: 21:",
      "SCRIPT WARNING ON OPCODE 1108: Invalid Tableau ID: 999; LINE NO: 22:",
      "SCRIPT WARNING ON OPCODE 601: Invalid Track ID: 999; LINE NO: 23:",
      "SCRIPT WARNING ON OPCODE 1702: Invalid Agent ID: 9999; LINE NO: 24:",
      "Unrecognized opcode 2303.; LINE NO: 25:",
      "Illegal lvalue in statement; Opcode = 2133; LINE NO: 26:",
      // A destination out of range is read first, as every parameter is,
      // then refused as the value is stored; a source is only read.
      "Invalid register no in operation = 2133, param0 = 200 param1 = 1; LINE NO: 27:",
      "illegal register no.; LINE NO: 27:",
      "Invalid variable no in operation = 2133, param0 = 70000 param1 = 1; LINE NO: 28:",
      "illegal variable no.; LINE NO: 28:",
      "Invalid local variable no in operation = 2133, param0 = 999 param1 = 1; LINE NO: 29:",
      "illegal local variable no.; LINE NO: 29:",
      "Invalid register no in operation = 2133, param0 = 0 param1 = 200; LINE NO: 30:",
      "Invalid variable no in operation = 2133, param0 = 0 param1 = 70000; LINE NO: 31:",
      "Invalid local variable no in operation = 2133, param0 = 0 param1 = 999; LINE NO: 32:",
      // The second script's jumps, resolved as it is first called (an
      // unmatched try_end is told of in edit mode only).
      "Warning: Unmatched else_try.; LINE NO: 0:",
      "Warning: Unmatched try_end; LINE NO: 1:",
      // The third: a negated operation on a bad party is named by its
      // opcode, without the negation bit; false, it ends the block and the
      // game_start that called it.
      "SCRIPT ERROR ON OPCODE 2156: Invalid Party ID: 99999; LINE NO: 0:",
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(count_of(log, line), 1u) << line << "\n" << log;
    const std::size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << "\"" << line << "\" in order in:\n" << log;
    if (found != std::string::npos) at = found;
  }
  // Each flagged statement is followed by the block it ran in; the call of
  // the second script by both blocks, innermost first.
  EXPECT_NE(log.find("LINE NO: 0:\nAt script: game_start.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("LINE NO: 1:\nAt script: unmatched_blocks.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("LINE NO: 0:\nAt script: bad_party.\nAt script: game_start.\n"), std::string::npos) << log;
  // Every hook but game_start is missing, and each is named once at load.
  EXPECT_EQ(count_of(log, "WARNING: UNABLE TO MAP GAME SCRIPT CODE: "), 27u) << log;
  EXPECT_EQ(count_of(log, "WARNING: UNABLE TO MAP GAME SCRIPT CODE: game_get_join_cost"), 1u);
}

// The sample with the character sheet's picture of the tests' own: its
// figure plays an animation the module does not have. The one operation that
// checks an animation acts only while a picture is drawn: the recorded play of
// character_and_talk.txt opens the sheet of a made character once (the sheet
// of a character being made shows no figure), and the report comes then,
// naming the picture's block.
TEST(ScriptErrorsModuleTableau, AFiguresUnknownAnimationIsReportedAsTheSheetIsDrawn) {
  if (!fs::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  test::temp_home home;
  home.lay_module_files("script_errors", {"tableau_materials.txt"});
  ASSERT_EQ(test::run_program(home.env(), "--data " + home.data().string() + " --headless --seed 3 --input " +
                                       HOOFMARCH_DATA_DIR "/inputs/character_and_talk.txt"),
            0);
  const std::string log = test::read_text(home.log_file());
  const std::string report =
      "SCRIPT ERROR ON OPCODE 1995: Invalid Animation ID: 9999; LINE NO: 11:\n"
      "At Tableau material tab_game_character_sheet.\n";
  EXPECT_EQ(count_of(log, report), 1u) << log;
  // Reported as the made character's sheet opens (after the map), not before.
  const std::size_t sheet = log.find("Window 15 on top.", log.find("Window 7 on top."));
  ASSERT_NE(sheet, std::string::npos) << log;
  EXPECT_GT(log.find(report), sheet);
}

}  // namespace
}  // namespace hm
