// The module checker on broken copies of the sample module: each kind of
// mistake the game would pass over without a word is found and named with
// its file and line, its block and its statement, and the exit code says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/support/shell_test_support.h"

namespace fs = std::filesystem;
using hm::test::read_text;

namespace {

using hm::test::tool_result;

class ModuleCheckTool : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(HOOFMARCH_BINARY_DIR "/tools/module_check")) GTEST_FAIL() << "module_check is not built";
    char pattern[] = "/tmp/hoofmarch_module_check_XXXXXX";
    root_ = mkdtemp(pattern);
    const fs::path source = HOOFMARCH_DATA_DIR;
    fs::create_directories(data() / "Modules");
    for (const char* folder : {"Data", "languages"})
      fs::copy(source / folder, data() / folder, fs::copy_options::recursive);
    // Named as the sample, so that the build's converted files stand behind it.
    fs::copy(source / "Modules" / "Sample", module(), fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path data() const { return root_ / "data"; }
  fs::path module() const { return data() / "Modules" / "Sample"; }

  // Replaces the one place of `from` in a file of the module copy.
  void change(const std::string& file, const std::string& from, const std::string& to) const {
    std::string text = read_text(module() / file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " lacks " << from;
    text.replace(at, from.size(), to);
    std::ofstream(module() / file, std::ios::binary | std::ios::trunc) << text;
  }

  tool_result run(const std::string& args = "") const {
    return hm::test::run_tool_command("XDG_DATA_HOME=" + (root_ / "xdg").string() + " " HOOFMARCH_BINARY_DIR +
                                          "/tools/module_check --data " + data().string() + " " + args + " Sample",
                                      root_ / "tool.out");
  }

  fs::path root_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(ModuleCheckTool, TheSampleHasNoMistakes) {
  const tool_result r = run();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("error: "), std::string::npos) << r.output;
}

TEST_F(ModuleCheckTool, EachKindOfMistakeInABrokenCopyIsNamedWhereItIs) {
  struct row {
    const char* file;
    const char* from;
    const char* to;
    const char* finding;
  };
  // The sample has 40 scripts, 11 troops, 14 game menus, 4 factions and 60
  // module strings. Module string 99 is 3 << 56 | 99, module string 0 is
  // 3 << 56.
  const row rows[] = {
      // A call to a script that does not exist.
      {"scripts.txt", "game_event_detect_party -1.0 0", "game_event_detect_party -1.0 1 1 1 99",
       "scripts.txt, line 15: script: game_event_detect_party: calls script 99, which does not exist: scripts.txt has 40 (0 "
       "to 39); the call fails and the rest of the block is skipped; LINE NO: 0"},
      {"triggers.txt", "  1 2105 2 144115188075855879 1", "  1 1 1 40",
       "triggers.txt, line 5: Game Triggers trigger no: 0 consequences: calls script 40, which does not exist: scripts.txt "
       "has 40 (0 to 39); the call fails and the rest of the block is skipped; LINE NO: 0"},
      // Records past their tables.
      {"scripts.txt", "game_check_prisoner_can_be_sold -1.0 0",
       "game_check_prisoner_can_be_sold -1.0 2 2133 2 72057594037927936 0 1528 2 99 10",
       "scripts.txt, line 14: script: game_check_prisoner_can_be_sold: parameter 0 names troop 99, past the table: troops.txt "
       "holds 11 troops (0 to 10); LINE NO: 1"},
      {"scripts.txt", "game_get_item_extra_text -1.0 0", "game_get_item_extra_text -1.0 1 2060 1 14",
       "scripts.txt, line 22: script: game_get_item_extra_text: parameter 0 names game menu 14, past the table: menus.txt holds "
       "14 game menus (0 to 13); LINE NO: 0"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 1270 3 1 4 0",
       "scripts.txt, line 16: script: game_event_undetect_party: parameter 1 names faction 4, past the table: factions.txt holds 4 "
       "factions (0 to 3); LINE NO: 0"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 1105 2 216172782113783907 0",
       "scripts.txt, line 16: script: game_event_undetect_party: parameter 0 names module string 99, past the table: strings.txt "
       "holds 60 module strings (0 to 59); LINE NO: 0"},
      {"troops.txt", "trp_looter Looter Looters 0 0 0 2 0 0", "trp_looter Looter Looters 0 0 0 99 0 0",
       "troops.txt, line 27: troop trp_looter: faction 99 is past the table: factions.txt holds 4 factions (0 to 3)"},
      {"troops.txt", "trp_looter Looter Looters 0 0 0 2 0 0", "trp_looter Looter Looters 0 0 0 500 0 0",
       "troops.txt, line 27: troop trp_looter: faction 500 is past the table: factions.txt holds 4 factions (0 to 3)"},
      // A menu option that jumps to a menu the module does not have (the
      // option's consequence, on the option's own line of menus.txt).
      {"menus.txt", "  chest_back 0 Go_back 1 2060 1 0 .", "  chest_back 0 Go_back 1 2060 1 99 .",
       "menus.txt, line 21: menu supply_chest item chest_back consequence: parameter 0 names game menu 99, past the "
       "table: menus.txt holds 14 game menus (0 to 13); LINE NO: 0"},
      // Operands of a kind the operation does not take.
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 2133 2 5 1",
       "scripts.txt, line 16: script: game_event_undetect_party: parameter 0 is where the operation stores its result: it takes a "
       "register, a local or a global variable, not the constant 5; LINE NO: 0"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 1528 2 216172782113783808 10",
       "scripts.txt, line 16: script: game_event_undetect_party: parameter 0 takes a troop, not module string 0; LINE NO: 0"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 1270 1 1",
       "scripts.txt, line 16: script: game_event_undetect_party: operation 1270 (set_faction_relation) needs parameter 1 "
       "(faction), which is missing: it reads 0 there; LINE NO: 0"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 34 0",
       "scripts.txt, line 16: script: game_event_undetect_party: no operation has the number 34; LINE NO: 0"},
      // Blocks that are not closed, or closed twice.
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 2 2133 2 72057594037927936 0 4 0",
       "scripts.txt, line 16: script: game_event_undetect_party: this block is never closed with try_end; LINE NO: 1"},
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 3 0",
       "scripts.txt, line 16: script: game_event_undetect_party: try_end closes no block; LINE NO: 0"},
      // Menus and dialog lines that lead nowhere.
      {"scripts.txt", "game_event_undetect_party -1.0 0", "game_event_undetect_party -1.0 1 2060 1 -1",
       "scripts.txt, line 16: script: game_event_undetect_party: parameter 0 names game menu -1: there is none below 0; LINE NO: 0"},
      // The game's start menu without its way out to the map (its own block
      // leaves for the map, so it needs no option).
      {"menus.txt", "none 9 4 0 31 2 144115188075855883 0 1625 2 1 3 720 3 1 -200 1 721 3 1 150 1 1626 2 0 1 2133 2 144115188075855883 1 3 0 2040 0 0",
       "none 8 4 0 31 2 144115188075855883 0 1625 2 1 3 720 3 1 -200 1 721 3 1 150 1 1626 2 0 1 2133 2 144115188075855883 1 3 0 0",
       "menus.txt, line 13: Game menu start_road: the menu offers no option and moves to no other menu: a player who comes "
       "here cannot leave"},
      {"conversation.txt", "Keep_your_blade_close. 20 0", "Keep_your_blade_close. 77 0",
       "conversation.txt, line 9: dialog line dlga_news:reply: leads to state 77, where no dialog line starts: the "
       "conversation stops with nothing to say"},
  };
  for (const row& r : rows) {
    // A fresh copy for each mistake.
    TearDown();
    SetUp();
    change(r.file, r.from, r.to);
    const tool_result result = run();
    EXPECT_EQ(result.status, 1) << r.to << "\n" << result.output;
    EXPECT_NE(result.output.find(std::string("\nerror: ") + r.finding), std::string::npos)
        << r.to << "\n" << result.output;
    // One mistake made, one found.
    EXPECT_EQ(count_of(result.output, "\nerror: "), 1u) << r.to << "\n" << result.output;
    EXPECT_NE(result.output.find("module Sample: 1 error, "), std::string::npos) << result.output;
  }
}

TEST_F(ModuleCheckTool, WhatOnlyMayBeWrongIsListedWhenAsked) {
  change("menus.txt", "  chest_back 0 Go_back 1 2060 1 0 .", "  chest_back 0 Go_back 0 .");
  const std::string finding =
      "warning: menus.txt, line 21: menu supply_chest item chest_back consequence: the option \"Go back\" does nothing when "
      "chosen\n";
  const tool_result quiet = run();
  EXPECT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find(finding), std::string::npos) << quiet.output;
  const tool_result listed = run("--warnings");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find(finding), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("module Sample: 0 errors, "), std::string::npos) << listed.output;
}

// A horse slaughtered in the food slot becomes item kind 1, whatever the
// module keeps there. The sample keeps its meat there (goods, type 11) and is
// not warned; a module whose kind 1 is no goods (here the meat made a
// one-handed weapon, type 2) is, when asked for warnings, unless it has no
// food slot.
TEST_F(ModuleCheckTool, AFoodSlotWhoseSlaughteredHorseIsNoFoodIsWarnedOf) {
  const tool_result sample = run("--warnings");
  EXPECT_EQ(sample.status, 0) << sample.output;
  EXPECT_EQ(sample.output.find("slaughtered"), std::string::npos) << sample.output;

  change("item_kinds1.txt", "itm_meat Meat Meat 1 meat_a 0 34144267 ", "itm_meat Meat Meat 1 meat_a 0 34144258 ");
  const std::string finding =
      "warning: item_kinds1.txt, line 5: item kind itm_meat: a horse slaughtered in the food slot becomes kind 1, and this "
      "one is not goods (type 2, not 11): keep the module's meat in that record\n";
  const tool_result weapon = run("--warnings");
  EXPECT_EQ(weapon.status, 0) << weapon.output;
  EXPECT_EQ(count_of(weapon.output, finding), 1u) << weapon.output;
  EXPECT_EQ(run().output.find(finding), std::string::npos) << "a warning is listed only when asked for";

  change("module.ini", "disable_food_slot = 0", "disable_food_slot = 1");
  const tool_result without_food = run("--warnings");
  EXPECT_EQ(without_food.output.find("slaughtered"), std::string::npos) << without_food.output;
}
