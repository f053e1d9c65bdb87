// A player's options.dat from an earlier game, read by the built game as it
// starts: the options window shows its values (a switch clicked turns the
// file's value over, not the default's), the values nobody touches go back
// into the file unchanged, and values no screen can hold come back as the
// game holds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

// One 4-byte value of the file: an int32 or a float, little-endian.
struct stored {
  const char* name;
  bool real;
  std::int32_t i;
  float f;
};
stored as_int(const char* name, std::int32_t v) { return {name, false, v, 0.0f}; }
stored as_float(const char* name, float v) { return {name, true, 0, v}; }

std::uint32_t word_of(const stored& s) {
  std::uint32_t w = 0;
  if (s.real)
    std::memcpy(&w, &s.f, 4);
  else
    std::memcpy(&w, &s.i, 4);
  return w;
}

std::string bytes_of(const std::vector<stored>& values) {
  std::string out;
  for (const stored& s : values) {
    const std::uint32_t w = word_of(s);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((w >> (8 * b)) & 0xFFu));
  }
  return out;
}

// The file as the earlier game left it, field by field in the file's order;
// none of the values the switches show is the default.
std::vector<stored> earlier_game() {
  return {as_float("music_volume", 0.25f),
          as_float("sound_volume", 0.75f),
          as_float("mouse_sensitivity", 0.8f),
          as_int("invert_mouse_y", 1),
          as_int("dynamic_lighting", 1),
          as_int("particle_systems", 0),
          as_int("field 9", 1),
          as_int("character_shadows", 0),
          as_int("field 12", 1),
          as_int("corpses_level", 1),
          as_int("grass_density", 30),
          as_int("combat_speed", 9),  // no such speed: read as 1
          as_int("damage_to_friends", 1),
          as_int("field 38", 0),
          as_int("combat_ai", 0),
          as_int("damage_to_player", 2),
          as_int("show_names_of_friendly_troops", 0),
          as_int("show_targeting_reticule", 0),
          as_int("show_attack_direction", 0),
          as_int("report_damage", 1),
          as_int("report_shot_difficulty", 0),
          as_float("battle_size", 0.5f),
          as_int("control_attack_direction", 1),
          as_int("control_block_direction", 1),
          as_int("anisotropic_filtering", 0),
          as_int("environment_shadows", 1),
          as_int("report_casualties", 0),
          as_int("report_experience", 0),
          as_int("plant_shadows", 1),
          as_int("ragdolls_level", 4),
          as_float("gamma", 1.0f),             // below 1.4: read as 2.2
          as_float("character_detail", 2.0f),  // 1.01 or more: read as 0.5
          as_float("character_shadow_detail", 0.25f),
          as_int("blood_stains", 2)};
}

class OptionsFile : public test::recorded_replay {};

// options_kept.txt, played over the earlier game's file: in the first menu's
// battle the options window's "Invert mouse Y axis", "Show attack direction"
// and "Report damage" are clicked, and the game saves the options as it ends.
TEST_F(OptionsFile, AnEarlierGamesOptionsAreInForceAndKept) {
  const std::vector<stored> written = earlier_game();
  ASSERT_EQ(bytes_of(written).size(), 136u) << "34 values of 4 bytes";
  fs::create_directories(home.options_file().parent_path());
  std::ofstream(home.options_file(), std::ios::binary) << bytes_of(written);

  const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "options_kept.txt");
  EXPECT_EQ(log.find("Unable to find options.dat"), std::string::npos) << log;
  test::expect_lines_in_order(log, {"Window 14 on top.", "Window 18 on top.", "Window 14 on top.", "Saving options..."});

  std::vector<stored> expected = written;
  const auto set = [&expected](const char* name, stored value) {
    for (stored& s : expected)
      if (std::string(s.name) == name) s = value;
  };
  // The three switches turned over from the file's values.
  set("invert_mouse_y", as_int("invert_mouse_y", 0));
  set("show_attack_direction", as_int("show_attack_direction", 1));
  set("report_damage", as_int("report_damage", 0));
  // What the reading made of the values out of range.
  set("combat_speed", as_int("combat_speed", 1));
  set("gamma", as_float("gamma", 2.2f));
  set("character_detail", as_float("character_detail", 0.5f));

  const std::string saved = test::read_text(home.options_file());
  ASSERT_EQ(saved.size(), 136u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::uint32_t w = 0;
    for (int b = 3; b >= 0; --b) w = w * 256 + static_cast<unsigned char>(saved[i * 4 + static_cast<std::size_t>(b)]);
    EXPECT_EQ(w, word_of(expected[i])) << expected[i].name << " at byte " << i * 4;
  }
}

}  // namespace
