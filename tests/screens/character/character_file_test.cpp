// The character file: written then read back it gives the same character; a
// typed name never leads out of the export folder; each line is read as the
// file gives it, with only experience, skills and proficiencies held to a
// range and no line stopping the import; a file that cannot be written says
// so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "module/base/ini_table.h"
#include "module/records/world_records.h"
#include "module/troops/troop.h"
#include "screens/character/character_file.h"

namespace hm {
namespace {

constexpr int power_strike = 35;

ini_table table_of(const std::string& text) {
  ini_table t;
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  read_ini_file(t, f);
  std::fclose(f);
  return t;
}

class CharacterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_skills;
    for (int i = 0; i < skill_count; ++i) {
      skill& s = g_skills[static_cast<std::size_t>(i)];
      s = skill{};
      s.name = ruv_string(("Skill " + std::to_string(i)).c_str());
      s.max_level = 10;
    }
    g_skills[power_strike].name = ruv_string("Power Strike");
    g_skills[power_strike].max_level = 7;
    hero.name = ruv_string("Aldric of the Marsh");
    hero.experience = 5000;
    hero.level = 6;
    hero.gold = 1234;
    hero.attribute_points = 1;
    hero.skill_points = 2;
    hero.proficiency_points = 3;
    hero.attributes = {14, 12, 9, 8};
    hero.set_skill_level(power_strike, 4);
    hero.set_skill_level(1, 2);
    hero.proficiencies = {80.0f, 45.0f, 30.0f, 60.0f, 10.0f, 20.0f, 0.0f};
    hero.face_code_1[0] = 0x12345678abcULL;
    hero.face_code_1[1] = 0xfedcba9876543210ULL;
    hero.max_hit_points = 40.0f;
  }
  void TearDown() override { g_skills = saved; }
  // The values the file carries, as one comparable text.
  static std::string values(const troop& t) { return write_character_text(t); }

  std::array<skill, skill_count> saved;
  troop hero;
};

TEST_F(CharacterFile, ExportThenImportGivesTheSameCharacter) {
  const std::string text = write_character_text(hero);
  EXPECT_NE(text.find(" charfile_version = 1\nname = Aldric_of_the_Marsh\nxp = 5000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("power_strike = 4\n"), std::string::npos);
  EXPECT_NE(text.find("face_key_2 = fedcba9876543210\n"), std::string::npos);
  troop other;
  other.name = ruv_string("Someone");
  import_character(other, table_of(text));
  EXPECT_EQ(values(other), text);
  EXPECT_EQ(other.name.view(), "Aldric of the Marsh");
  // The level follows the experience: 5000 lies past level 6's 4768.
  EXPECT_EQ(other.level, 6);
}

// What one field of the troop holds, by the name a row gives it.
std::int64_t field_of(const troop& t, std::string_view what) {
  if (what == "xp") return t.experience;
  if (what == "level") return t.level;
  if (what == "money") return t.gold;
  if (what == "attribute_points") return t.attribute_points;
  if (what == "strength") return t.attributes[0];
  if (what == "charisma") return t.attributes[3];
  if (what == "power_strike") return t.get_skill_level(power_strike);
  if (what == "skill_1") return t.get_skill_level(1);
  if (what == "one_handed") return static_cast<std::int64_t>(t.proficiencies[0]);
  if (what == "polearms") return static_cast<std::int64_t>(t.proficiencies[2]);
  if (what == "face_0") return static_cast<std::int64_t>(t.face_code_1[0]);
  if (what == "face_1") return static_cast<std::int64_t>(t.face_code_1[1]);
  if (what == "face_2") return static_cast<std::int64_t>(t.face_code_1[2]);
  ADD_FAILURE() << "no field " << what;
  return 0;
}

// Each line read as the file gives it, pair by pair: only experience, skills
// and proficiencies are held to a range; a value that is not a number reads
// as 0 (or as the number it begins with); no line stops the import, and no
// version line is needed.
TEST_F(CharacterFile, EachLineIsReadAsTheFileGivesIt) {
  struct row {
    const char* text;
    const char* field;
    std::int64_t expected;
  };
  const row rows[] = {
      {"xp = -40", "xp", 0},
      {"xp = -40", "level", 1},
      {"xp = 700", "level", 2},  // past level 2's 600, short of level 3's 1360
      {"xp = 600", "level", 1},  // a threshold itself stays on the level below
      {"xp = 99999999999", "xp", max_imported_experience},
      {"xp = 12abc", "xp", 12},
      {"xp = 12abc", "level", 1},
      {"money = -100", "money", -100},
      {"money = lots", "money", 0},
      {"money = 5\nmoney = 9", "money", 9},
      {"attribute_points = 5000000", "attribute_points", 5000000},
      {"strength = 250", "strength", 250},
      {"charisma = -7", "charisma", -7},
      {"strength = lots\nmoney = 77", "money", 77},
      {"POWER_Strike = 15", "power_strike", 7},  // at most 10, then the skill's own 7
      {"skill_1 = 15", "skill_1", 10},
      {"skill_1 = -3", "skill_1", 0},
      {"power_strike = \nmoney = 3", "power_strike", 0},
      {"one_handed_weapons = 900", "one_handed", max_imported_proficiency},
      {"one_handed_weapons = -1", "one_handed", 0},
      {"Polearms = 50", "polearms", 50},
      {"face_key_1 = 0x1f", "face_0", 0x1f},
      {"face_key_1 = zz", "face_0", 0},
      {"face_key_2 = 1", "face_1", 1},
      {"face_key_2 = 1", "face_2", 0x33},  // the words after the pair stay
      {"face_key_2 = ffffffffffffffff", "face_1", -1},
      {"face_key_2 = 1ffffffffffffffff", "face_1", -1},  // past 64 bits: the largest word
      {" charfile_version = 2\nmoney = 5", "money", 5},
      {"charfile_version = x\nunknown_key = 4\nmoney = 6", "money", 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    troop t = hero;
    t.face_code_1[2] = 0x33;
    import_character(t, table_of(std::string(r.text) + "\n"));
    EXPECT_EQ(field_of(t, r.field), r.expected) << r.field;
  }
  EXPECT_EQ(level_for_experience(0), 1);
  EXPECT_EQ(level_for_experience(1360), 2);
  EXPECT_EQ(level_for_experience(1361), 3);

  // The twelve fixed keys match only as written, skills whatever their case
  // (a table not read from a file may hold upper case).
  ini_table table;
  table.pairs.push_back({ruv_string("XP"), ruv_string("700")});
  table.pairs.push_back({ruv_string("Money"), ruv_string("1")});
  table.pairs.push_back({ruv_string("Power_Strike"), ruv_string("3")});
  troop t = hero;
  import_character(t, table);
  EXPECT_EQ(t.experience, 5000);
  EXPECT_EQ(t.gold, 1234);
  EXPECT_EQ(t.get_skill_level(power_strike), 3);
}

TEST_F(CharacterFile, LinesThatNameNothingLeaveTheCharacterAsItWas) {
  const std::string before = values(hero);
  for (const char* text : {"", "\x01\x02\xff\xfe = = =\n\n\n", "charfile_version = 1\nnothing = 5\n#xp = 7\n"}) {
    SCOPED_TRACE(text);
    troop t = hero;
    import_character(t, table_of(text));
    EXPECT_EQ(values(t), before);
  }
}

TEST_F(CharacterFile, AHostileNameStaysInsideTheExportFolder) {
  const char* names[] = {"../../../etc/passwd",
                         "..\\..\\windows\\win.ini",
                         "a/b/c",
                         "..",
                         "...",
                         "",
                         "   ",
                         "tab\there\nnew\rline\x7f",
                         "C:evil*?\"<>|",
                         ".hidden"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string safe = safe_character_file_name(name);
    ASSERT_FALSE(safe.empty());
    EXPECT_EQ(safe.find('/'), std::string::npos);
    EXPECT_EQ(safe.find('\\'), std::string::npos);
    EXPECT_EQ(safe.find(".."), std::string::npos);
    EXPECT_NE(safe.front(), '.');
    for (const char c : safe) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    troop t;
    t.name = ruv_string(name);
    const std::filesystem::path path(character_export_path(t));
    EXPECT_EQ(path.parent_path().filename(), character_export_folder);
    EXPECT_EQ(path.extension(), ".txt");
  }
  // A long name is cut on a character boundary.
  std::string long_name;
  for (int i = 0; i < 40; ++i) long_name += "\xc3\xa9";  // é
  const std::string cut = safe_character_file_name(long_name);
  EXPECT_LE(cut.size(), 64u);
  EXPECT_EQ(cut.size() % 2, 0u);
  EXPECT_EQ(safe_character_file_name("Aldric of the Marsh"), "Aldric of the Marsh");
}

TEST_F(CharacterFile, AFileThatCannotBeWrittenSaysSoAndTheOldOneStays) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hoofmarch_character_file_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "CharExport" / "hero.txt").string();
  ASSERT_TRUE(export_character(hero, path));
  troop back;
  ASSERT_TRUE(import_character_file(back, path));
  EXPECT_EQ(values(back), values(hero));
  // A file where the folder should be: nothing can be written there.
  { std::ofstream(dir / "blocked") << "x"; }
  EXPECT_FALSE(export_character(hero, (dir / "blocked" / "hero.txt").string()));
  // A missing file cannot be read and changes nothing.
  EXPECT_FALSE(import_character_file(back, (dir / "none.txt").string()));
  EXPECT_EQ(values(back), values(hero));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm
