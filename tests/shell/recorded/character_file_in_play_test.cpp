// The character file as a player meets it on his sheet's statistics window
// (character_export.txt): the export writes it, and while the import's
// question stands the player edits the file; his answer "Yes" reads every
// edited line back onto his character.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "screens/character/character_file.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class CharacterFileInPlay : public test::recorded_outcome {
 protected:
  static troop& player() { return g_game->troops[static_cast<std::size_t>(g_game->player_troop)]; }
};

// Replaces the line that starts with `key = ` by `line`; false when the
// file has none.
bool replace_line(std::string& text, const std::string& key, const std::string& line) {
  const std::size_t at = text.find("\n" + key + " = ");
  if (at == std::string::npos) return false;
  const std::size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at - 1, line);
  return true;
}

TEST_F(CharacterFileInPlay, AnEditedFileImportsEveryLineOntoThePlayer) {
  std::string path, exported;
  bool edited = false;
  const auto watch = [&] {
    const auto* box = dynamic_cast<const message_box_window*>(g_window_manager.top());
    // The import's question: a box with an answer to give.
    if (edited || !box || box->answer_target == nullptr) return;
    edited = true;
    path = character_export_path(player());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    exported = text.str();
    std::string changed = exported;
    // A name with blanks, an experience past level 2's 600 and short of
    // level 3's 1360, money, points and an attribute as they are, a skill
    // in capitals past 10, a weapon past 699, the first face word.
    ASSERT_TRUE(replace_line(changed, "name", "name = Sir_Player_the_Second"));
    ASSERT_TRUE(replace_line(changed, "xp", "xp = 700"));
    ASSERT_TRUE(replace_line(changed, "money", "money = 1234"));
    ASSERT_TRUE(replace_line(changed, "attribute_points", "attribute_points = 3"));
    ASSERT_TRUE(replace_line(changed, "strength", "strength = 14"));
    ASSERT_TRUE(replace_line(changed, "trade", "TRADE = 15"));
    ASSERT_TRUE(replace_line(changed, "one_handed_weapons", "one_handed_weapons = 900"));
    ASSERT_TRUE(replace_line(changed, "face_key_1", "face_key_1 = 1f"));
    std::ofstream(path, std::ios::trunc) << changed;
  };
  ASSERT_TRUE(replay("character_export.txt", watch));
  ASSERT_TRUE(edited) << "the import's question never stood";
  EXPECT_NE(exported.find("\nxp = "), std::string::npos) << exported;

  const troop& t = player();
  EXPECT_EQ(std::string(t.name.view()), "Sir Player the Second");
  EXPECT_EQ(t.experience, 700);
  EXPECT_EQ(t.level, 2);
  EXPECT_EQ(t.gold, 1234);
  EXPECT_EQ(t.attribute_points, 3);
  EXPECT_EQ(t.attributes[0], 14);
  EXPECT_EQ(t.get_skill_level(0), 10);  // trade, whose most is 10
  EXPECT_EQ(t.proficiencies[0], 699.0f);
  EXPECT_EQ(t.face_code_1[0], 0x1fu);
  // Lines the player left stand as exported: the second face word.
  const std::size_t face_2 = exported.find("\nface_key_2 = ");
  ASSERT_NE(face_2, std::string::npos);
  EXPECT_EQ(t.face_code_1[1], std::stoull(exported.substr(face_2 + 14), nullptr, 16));
}

}  // namespace
