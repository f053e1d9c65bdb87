/*
 * Tests the three settings files: the ruv_config.txt text file, the fixed-size options.dat record
 * and the controls.dat key table. The fixture points XDG_DATA_HOME at a fresh folder for each test
 * and clears the platform path cache, so save and load calls resolve under that folder, where the
 * helpers read and write the files directly. Config parsing is driven through read_ruv_config on
 * an in-memory FILE, and options.dat clamping through write_options and read_options on a
 * binary_stream, without touching disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/settings/game_options.h"
#include "engine/settings/key_bindings.h"
#include "engine/core/log.h"
#include "engine/settings/ruv_config.h"
#include "engine/core/stream.h"
#include "engine/core/user_files.h"
#include "platform/fs.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Every test gets its own application-data folder.
class settings_files : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so concurrent runs and separate tests
  // never share files; remove_all clears whatever an aborted earlier run left behind.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("hm_settings_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The previous value is kept so that TearDown can put it back, or unset the variable if there
    // was none.
    const char* old = std::getenv("XDG_DATA_HOME");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    // Clearing the path cache makes the next lookup use the new XDG_DATA_HOME rather than a path
    // found before it changed.
    platform::invalidate_path_cache();
  }
  void TearDown() override {
    // The log is closed before the folder is removed, since one test opens its log file inside
    // that folder.
    engine_log().close();
    if (had_old_) {
      ::setenv("XDG_DATA_HOME", old_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(root_);
    platform::invalidate_path_cache();
  }

  fs::path settings(const std::string& name) const { return root_ / "Hoofmarch" / name; }
  std::string read_settings(const std::string& name) const {
    std::ifstream in(settings(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_settings(const std::string& name, const std::string& bytes) const {
    fs::create_directories(root_ / "Hoofmarch");
    std::ofstream(settings(name), std::ios::binary) << bytes;
  }

  fs::path root_;
  bool had_old_ = false;
  std::string old_;
};

// --- ruv_config.txt ------------------------------------------------------------------------------

const char kDefaultConfigFile[] =
    "first_time = 1\n\n"
    "texture_detail = 50\n\n"
    "render_buffer_size = 15\n\n"
    "max_framerate = 100\n\n"
    "start_windowed = 0\n\n"
    "use_pixel_shaders = 1\n\n"
    "use_vertex_shaders = 1\n\n"
    "fake_reflections = 1\n\n"
    "show_framerate = 0\n\n"
    "disable_music = 0\n\n"
    "disable_sound = 0\n\n"
    "disable_frequency_variation = 0\n\n"
    "cheat_mode = 0\n\n"
    "enable_blood = 1\n\n"
    "enable_edit_mode = 0\n\n"
    "force_single_threading = 0\n\n"
    "debug_mode = 0\n\n"
    "display_width = 0\n\n"
    "display_height = 0\n\n"
    "display_bits = 32\n\n"
    "antialiasing = 1\n\n"
    "sample_quality = 0\n\n"
    "force_vsync = 0\n\n"
    "shadowmap_quality = 1\n\n";

TEST_F(settings_files, ruv_config_from_the_defaults_is_written_byte_for_byte) {
  ruv_config config;
  config.first_time = 0;
  config.skip_tutorial = 1;
  // The defaults set first_time to 1 but leave skip_tutorial as it was, so it is cleared before
  // saving to get the file of 24 entries with no skip_tutorial line.
  set_ruv_config_defaults(config);
  EXPECT_EQ(config.first_time, 1);
  EXPECT_EQ(config.skip_tutorial, 1);  // the defaults keep it
  config.skip_tutorial = 0;

  ASSERT_TRUE(save_ruv_config(config));
  EXPECT_EQ(read_settings("ruv_config.txt"), kDefaultConfigFile);
  EXPECT_FALSE(fs::exists(settings("ruv_config.txt.tmp")));
}

TEST_F(settings_files, ruv_config_switches_are_written_as_zero_or_one) {
  ruv_config config;
  // Switches are written as 1 for any nonzero value, so cheat_mode 5 and skip_tutorial 7 both
  // appear as 1, while display_bits is a plain integer.
  config.cheat_mode = 5;
  config.display_bits = 5;  // an integer, written as stored
  config.skip_tutorial = 7;
  ASSERT_TRUE(save_ruv_config(config));
  const std::string text = read_settings("ruv_config.txt");
  // skip_tutorial follows the 24 entries only when it is set.
  std::string expected = kDefaultConfigFile;
  // The replace lengths are those of the default lines: 14 for "cheat_mode = 0" and 17 for
  // "display_bits = 32".
  expected.replace(expected.find("cheat_mode = 0"), 14, "cheat_mode = 1");
  expected.replace(expected.find("display_bits = 32"), 17, "display_bits = 5");
  EXPECT_EQ(text, expected + "skip_tutorial = 1\n\n");
}

TEST_F(settings_files, ruv_config_lines_are_read_by_the_word_rule) {
  struct line_case {
    const char* text;
    std::int32_t ruv_config::*field;
    std::int32_t expected;
  };
  // The cases show the rules: a name with no value sets 1; names match regardless of case; spaces,
  // tabs, = or : may separate name and value, and anything after the leading digits is ignored; a
  // line beginning with # changes nothing, leaving max_framerate at 100; unknown names are
  // skipped; texture_detail 500 is read as 101; shadowmap_quality also sets
  // active_shadowmap_quality; a value too large for 32 bits becomes INT32_MAX.
  const line_case cases[] = {
      {"texture_detail\n", &ruv_config::texture_detail, 1},  // no value counts as 1
      // Only the texture detail is held to a range: the frame rate is read as
      // it stands (0 and less mean no limit to the frame limiter).
      {"max_framerate\n", &ruv_config::max_framerate, 1},
      {"max_framerate = 0\n", &ruv_config::max_framerate, 0},
      {"max_framerate = 9\n", &ruv_config::max_framerate, 9},
      {"max_framerate = 1000\n", &ruv_config::max_framerate, 1000},
      {"max_framerate = 999\n", &ruv_config::max_framerate, 999},
      {"#max_framerate = 7\n", &ruv_config::max_framerate, 100},
      {"TEXTURE_DETAIL = 500\n", &ruv_config::texture_detail, 101},
      {"texture_detail = 0\n", &ruv_config::texture_detail, 0},
      {"display_width=1024\n", &ruv_config::display_width, 1024},
      {"display_height 768 trailing words\n", &ruv_config::display_height, 768},
      {"  antialiasing\t:\t4\r\n", &ruv_config::antialiasing, 4},
      {"start_windowed = 1", &ruv_config::start_windowed, 1},  // no line end
      {"force_vsync = 12abc\n", &ruv_config::force_vsync, 12},
      {"skip_tutorial = 1\n", &ruv_config::skip_tutorial, 1},
      {"unknown_key = 5\nfirst_time = 0\n", &ruv_config::first_time, 0},
      {"shadowmap_quality = 2\n", &ruv_config::active_shadowmap_quality, 2},
      {"display_bits = 99999999999\n", &ruv_config::display_bits, std::numeric_limits<std::int32_t>::max()},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.text);
    ruv_config config;
    // fmemopen takes a non-const buffer, but in mode "r" the literal is only read.
    std::FILE* file = ::fmemopen(const_cast<char*>(c.text), std::strlen(c.text), "r");
    ASSERT_NE(file, nullptr);
    read_ruv_config(config, file);
    std::fclose(file);
    EXPECT_EQ(config.*c.field, c.expected);
  }
}

TEST_F(settings_files, long_ruv_config_lines_are_taken_in_pieces_of_250) {
  // A comment of 260 characters: its last 10 characters form a line of their own.
  const std::string text = "#" + std::string(249, 'x') + "debug_mode\nmax_framerate = 60\n";
  // The first 250-character piece is the # and 249 x's, so it changes nothing; "debug_mode" is
  // then read as a line of its own and, having no value, sets 1.
  ruv_config config;
  std::FILE* file = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(file, nullptr);
  read_ruv_config(config, file);
  std::fclose(file);
  EXPECT_EQ(config.debug_mode, 1);
  EXPECT_EQ(config.max_framerate, 60);
}

TEST_F(settings_files, ruv_config_round_trips_and_a_missing_file_keeps_the_values) {
  // With no file on disk, loading leaves every field as it was, here max_framerate 77.
  ruv_config missing;
  missing.max_framerate = 77;
  load_ruv_config(missing);
  EXPECT_EQ(missing.max_framerate, 77);

  ruv_config saved;
  saved.texture_detail = 80;
  saved.max_framerate = 60;
  saved.start_windowed = 1;
  saved.display_width = 1280;
  saved.display_height = 720;
  saved.shadowmap_quality = 3;
  saved.skip_tutorial = 1;
  saved.use_pixel_shaders = 0;
  ASSERT_TRUE(save_ruv_config(saved));
  ruv_config loaded;
  load_ruv_config(loaded);
  // All but the record's last four bytes must match after the round trip; the saved
  // shadowmap_quality of 3 also reaches active_shadowmap_quality on load.
  EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof(ruv_config) - 4), 0);
  EXPECT_EQ(loaded.active_shadowmap_quality, 3);
}

// A recording's settings hold for its run: the record has them (held to
// their range as a file line would be), but the saved file keeps what was
// there before, unless the run set the setting again since.
TEST_F(settings_files, ruv_config_settings_for_the_run_are_never_saved) {
  {
    // The file first holds max_framerate 60, which the run setting of 5 must not replace.
    ruv_config file;
    file.max_framerate = 60;
    ASSERT_TRUE(save_ruv_config(file));
  }
  ruv_config config;
  load_ruv_config(config);
  EXPECT_FALSE(set_ruv_config_for_run(config, "no_such_setting", 1));
  ASSERT_TRUE(set_ruv_config_for_run(config, "enable_edit_mode", 1));
  ASSERT_TRUE(set_ruv_config_for_run(config, "max_framerate", 5));
  ASSERT_TRUE(set_ruv_config_for_run(config, "debug_mode", 1));
  ASSERT_TRUE(set_ruv_config_for_run(config, "debug_mode", 0));  // again: still 0 before the run
  EXPECT_EQ(config.enable_edit_mode, 1);
  EXPECT_EQ(config.max_framerate, 5);
  config.texture_detail = 70;  // changed in the run's options: saved
  // This save writes the file's earlier values for the three run settings and the current value of
  // everything else, so texture_detail 70 is stored while max_framerate stays 60.
  ASSERT_TRUE(save_ruv_config(config));
  clear_ruv_config_run_settings();

  ruv_config loaded;
  load_ruv_config(loaded);
  // Each run setting shows its value from before the run, including debug_mode, which was set
  // twice.
  EXPECT_EQ(loaded.enable_edit_mode, 0);
  EXPECT_EQ(loaded.max_framerate, 60);
  EXPECT_EQ(loaded.debug_mode, 0);
  EXPECT_EQ(loaded.texture_detail, 70);
  // Without run settings every value is written as it is.
  ASSERT_TRUE(save_ruv_config(config));
  load_ruv_config(loaded);
  EXPECT_EQ(loaded.enable_edit_mode, 1);
}

// --- options.dat ---------------------------------------------------------------------------------

// The record's field (counted from 0) that each 4-byte value of the file holds.
constexpr int kFieldAtOffset[34] = {2,  3,  4,  5,  7,  8,  9,  10, 12, 0,  13, 18, 20, 38, 17, 19, 21,
                                    25, 26, 22, 23, 29, 27, 28, 14, 11, 24, 30, 31, 1,  32, 33, 34, 6};
// The test copies 40 int32 words straight into the record, which holds only for a 160-byte
// standard-layout type; the assert stops the build otherwise.
static_assert(sizeof(game_options) == 160 && std::is_standard_layout_v<game_options>);

TEST_F(settings_files, options_dat_holds_34_values_in_the_files_order) {
  game_options options;
  std::int32_t words[40];
  // Each word is set to 1000 plus its index, so a stored value tells which field it came from.
  for (int field = 0; field < 40; ++field) words[field] = 1000 + field;
  std::memcpy(&options, words, sizeof words);
  ASSERT_TRUE(save_options(options));

  const std::string bytes = read_settings("options.dat");
  // Thirty-four 4-byte values give 136 bytes; words of the record absent from kFieldAtOffset are
  // not written.
  ASSERT_EQ(bytes.size(), 136u);
  for (int k = 0; k < 34; ++k) {
    std::int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + 4 * k, 4);
    EXPECT_EQ(stored, 1000 + kFieldAtOffset[k]) << "offset " << 4 * k;
  }

  // The defaults as they lie in the file.
  ASSERT_TRUE(save_options(game_options{}));
  const std::string defaults = read_settings("options.dat");
  auto float_at = [&](int offset) {
    float value;
    std::memcpy(&value, defaults.data() + offset, 4);
    return value;
  };
  auto int_at = [&](int offset) {
    std::int32_t value;
    std::memcpy(&value, defaults.data() + offset, 4);
    return value;
  };
  EXPECT_EQ(float_at(0), 0.4f);
  EXPECT_EQ(float_at(84), 0.3422f);
  EXPECT_EQ(float_at(120), 2.2f);
  EXPECT_EQ(int_at(36), 3);
  EXPECT_EQ(int_at(40), 50);
  EXPECT_EQ(int_at(88), 2);
  EXPECT_EQ(int_at(112), 2);
  EXPECT_EQ(int_at(132), 1);
}

TEST_F(settings_files, options_dat_round_trips) {
  game_options saved;
  saved.music_volume = 0.25f;
  // Level 5 gives the unlimited corpse limit and level 0 a ragdoll limit of 0; the whole record,
  // limits included, must come back byte for byte.
  saved.set_corpses_level(5);
  saved.set_ragdolls_level(0);
  saved.combat_ai = 1;
  saved.gamma = 1.8f;
  saved.battle_size = 0.75f;
  saved.unnamed_38 = 42;
  saved.blood_stains = 0;
  ASSERT_TRUE(save_options(saved));
  game_options loaded;
  ASSERT_TRUE(read_options(loaded));
  EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof saved), 0);
  EXPECT_EQ(loaded.corpse_limit, game_options::unlimited);
  EXPECT_EQ(loaded.ragdoll_limit, 0);
}

TEST_F(settings_files, options_dat_values_are_clamped_when_read) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct clamp_case {
    const char* what;
    float gamma, detail, shadow_detail;
    std::int32_t combat_speed;
    float want_gamma, want_detail, want_shadow_detail;
    std::int32_t want_speed;
  };
  // Values out of range, or NaN, are replaced by a fixed value rather than moved to the nearest
  // bound: gamma 1.39 and 2.6 both become 2.2, character_detail -0.002 and 1.01 both become 0.5,
  // and combat_speed -1 and 3 both become 1.
  const clamp_case cases[] = {
      {"at the low ends", 1.4f, -0.001f, 0.0f, 0, 1.4f, -0.001f, 0.0f, 0},
      {"at the high ends", 2.6f, 1.01f, 1.0f, 2, 2.2f, 0.5f, 1.0f, 2},
      {"below", 1.39f, -0.002f, -1.0f, -1, 2.2f, 0.5f, 0.5f, 1},
      {"not a number", nan, nan, nan, 3, 2.2f, 0.5f, 0.5f, 1},
  };
  for (const clamp_case& c : cases) {
    SCOPED_TRACE(c.what);
    game_options stored;
    stored.gamma = c.gamma;
    stored.character_detail = c.detail;
    stored.character_shadow_detail = c.shadow_detail;
    stored.combat_speed = c.combat_speed;
    binary_stream file;
    write_options(file, stored);
    game_options loaded;
    read_options(file, loaded);
    EXPECT_EQ(loaded.gamma, c.want_gamma);
    EXPECT_EQ(loaded.character_detail, c.want_detail);
    EXPECT_EQ(loaded.character_shadow_detail, c.want_shadow_detail);
    EXPECT_EQ(loaded.combat_speed, c.want_speed);
  }
}

TEST_F(settings_files, options_dat_choices_outside_their_lists_are_held_to_them) {
  // A file written by hand or by another program: every value the screens
  // show as a list item or a switch must land on one.
  game_options hostile;
  hostile.music_volume = 7.0f;
  hostile.sound_volume = -1.0f;
  hostile.mouse_sensitivity = std::numeric_limits<float>::quiet_NaN();
  hostile.battle_size = 2.0f;
  hostile.invert_mouse_y = 5;
  hostile.report_damage = -3;
  hostile.corpses_level = 7;
  hostile.ragdolls_level = -2;
  hostile.grass_density = 1000;
  hostile.damage_to_player = 9;
  hostile.damage_to_friends = -1;
  hostile.combat_ai = 4;
  hostile.control_attack_direction = 3;
  hostile.control_block_direction = 2;
  hostile.blood_stains = 6;
  hostile.plant_shadows = -7;
  binary_stream file;
  write_options(file, hostile);
  game_options loaded;
  read_options(file, loaded);
  // Volumes and battle_size are pulled to 0 or 1, a NaN sensitivity becomes 0.5 and grass_density
  // 1000 becomes 100; corpses level 7 becomes 5 with the unlimited limit, and ragdolls level -2
  // becomes 0 with limit 0, so each limit follows the corrected level.
  EXPECT_EQ(loaded.music_volume, 1.0f);
  EXPECT_EQ(loaded.sound_volume, 0.0f);
  EXPECT_EQ(loaded.mouse_sensitivity, 0.5f);
  EXPECT_EQ(loaded.battle_size, 1.0f);
  EXPECT_EQ(loaded.invert_mouse_y, 1);
  EXPECT_EQ(loaded.report_damage, 1);
  EXPECT_EQ(loaded.corpses_level, 5);
  EXPECT_EQ(loaded.corpse_limit, game_options::unlimited);
  EXPECT_EQ(loaded.ragdolls_level, 0);
  EXPECT_EQ(loaded.ragdoll_limit, 0);
  EXPECT_EQ(loaded.grass_density, 100);
  EXPECT_EQ(loaded.damage_to_player, 2);
  EXPECT_EQ(loaded.damage_to_friends, 0);
  EXPECT_EQ(loaded.combat_ai, 2);
  EXPECT_EQ(loaded.control_attack_direction, 2);
  EXPECT_EQ(loaded.control_block_direction, 1);
  EXPECT_EQ(loaded.blood_stains, 2);
  EXPECT_EQ(loaded.plant_shadows, 0);
}

TEST(game_options, choices_give_their_limits) {
  struct level_case {
    std::int32_t level, corpses, ragdolls;
  };
  // Levels 0 to 5 give fixed limits; level 5 gives 9999999 for both, the value
  // game_options::unlimited holds in the other tests.
  const level_case cases[] = {{0, 0, 0}, {1, 5, 1}, {2, 10, 3}, {3, 20, 5}, {4, 40, 10}, {5, 9999999, 9999999}};
  for (const level_case& c : cases) {
    game_options options;
    options.set_corpses_level(c.level);
    options.set_ragdolls_level(c.level);
    EXPECT_EQ(options.corpse_limit, c.corpses) << c.level;
    EXPECT_EQ(options.ragdoll_limit, c.ragdolls) << c.level;
  }
  // Another choice is stored and keeps the limit that was there.
  game_options options;
  // A level outside 0 to 5 is stored as given while the limit keeps its last value: 40 from level
  // 4 for corpses, and 5, the limit a new record has, for ragdolls.
  options.set_corpses_level(4);
  options.set_corpses_level(7);
  options.set_ragdolls_level(-1);
  EXPECT_EQ(options.corpses_level, 7);
  EXPECT_EQ(options.corpse_limit, 40);
  EXPECT_EQ(options.ragdolls_level, -1);
  EXPECT_EQ(options.ragdoll_limit, 5);
}

TEST_F(settings_files, a_missing_or_cut_options_dat_keeps_the_record_and_logs) {
  ASSERT_TRUE(open_engine_log((root_ / "ruv_log.txt").string()));
  game_options options;
  options.grass_density = 77;
  // With no options.dat, reading returns false, leaves the record unchanged and logs the message
  // checked below.
  EXPECT_FALSE(read_options(options));
  EXPECT_EQ(options.grass_density, 77);
  std::ifstream log(root_ / "ruv_log.txt");
  const std::string log_text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(log_text.find("Unable to find options.dat. Loading defaults"), std::string::npos);

  // A 100-byte file is shorter than the 136 bytes a record needs; it is refused and the record
  // keeps both its own grass_density and its default music_volume.
  write_settings("options.dat", std::string(100, '\x01'));
  EXPECT_FALSE(read_options(options));
  EXPECT_EQ(options.grass_density, 77);
  EXPECT_EQ(options.music_volume, 0.4f);
}

TEST_F(settings_files, a_failed_save_leaves_the_previous_file) {
  game_options first;
  first.grass_density = 10;
  ASSERT_TRUE(save_options(first));
  const std::string before = read_settings("options.dat");
  // The temporary file cannot be created where a folder of its name stands.
  fs::create_directories(settings("options.dat.tmp"));
  platform::invalidate_path_cache();
  game_options second;
  second.grass_density = 90;
  EXPECT_FALSE(save_options(second));
  EXPECT_EQ(read_settings("options.dat"), before);
}

// --- controls.dat --------------------------------------------------------------------------------

TEST(key_bindings, the_defaults_match_the_table) {
  key_bindings bindings;
  // Each of the 37 controls starts with one key from this table and -1, meaning no key, in its
  // second slot.
  const std::int32_t first_keys[37] = {17, 31, 30, 32, 33, 57, 224, 225, 238, 239, 43, 15, 42,
                                       41, 19, 46, 23, 25, 16, 38, 14,  59,  60,  61,  62, 63,
                                       64, 65, 66, 67, 87, 2,  3,  4,   5,   6,   88};
  for (int control = 0; control < 37; ++control) {
    EXPECT_EQ(bindings.keys[control][0], first_keys[control]) << control;
    EXPECT_EQ(bindings.keys[control][1], -1) << control;
  }
}

TEST_F(settings_files, controls_dat_round_trips_in_its_layout) {
  key_bindings saved;
  saved.keys[0][1] = 200;
  saved.keys[36][0] = -1;
  saved.keys[5][0] = 44;
  ASSERT_TRUE(save_controls(saved));
  const std::string bytes = read_settings("controls.dat");
  // The file is a 4-byte count followed by two 4-byte codes per control, so the second code of
  // control 0 lies at offset 8.
  ASSERT_EQ(bytes.size(), 4u + 37 * 8);
  std::int32_t count = 0, second_key_of_0 = 0;
  std::memcpy(&count, bytes.data(), 4);
  std::memcpy(&second_key_of_0, bytes.data() + 8, 4);
  EXPECT_EQ(count, 37);
  EXPECT_EQ(second_key_of_0, 200);

  key_bindings loaded;
  ASSERT_TRUE(load_controls(loaded));
  EXPECT_EQ(std::memcmp(loaded.keys, saved.keys, sizeof saved.keys), 0);
}

TEST_F(settings_files, a_foreign_controls_dat_gives_the_full_default_table) {
  const key_bindings defaults;
  // Builds a file with the given count followed by `codes` copies of one code, so the count and
  // the length can disagree.
  auto file_with = [](std::int32_t count, int codes, std::int32_t code) {
    std::string bytes(4 + 4 * codes, '\0');
    std::memcpy(bytes.data(), &count, 4);
    for (int k = 0; k < codes; ++k) std::memcpy(bytes.data() + 4 + 4 * k, &code, 4);
    return bytes;
  };
  struct foreign_case {
    const char* what;
    std::string bytes;
  };
  // A count other than 37, a length that does not match 37 controls, or a file too short to hold
  // the count are all refused: load_controls returns false and resets the whole table to the
  // defaults, including the 99 and 98 set before the call.
  const foreign_case cases[] = {
      {"count 36", file_with(36, 72, 20)},
      {"count 36 with 74 codes", file_with(36, 74, 20)},
      {"count 37 cut short", file_with(37, 50, 20)},
      {"three bytes", std::string("\x25\0\0", 3)},
  };
  for (const foreign_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_settings("controls.dat", c.bytes);
    key_bindings bindings;
    bindings.keys[3][0] = 99;
    bindings.keys[3][1] = 98;
    EXPECT_FALSE(load_controls(bindings));
    EXPECT_EQ(std::memcmp(bindings.keys, defaults.keys, sizeof defaults.keys), 0);
  }

  // With no file at all, the table is reset too: control 0 goes from 5 back to its default of 17.
  fs::remove(settings("controls.dat"));
  platform::invalidate_path_cache();
  key_bindings bindings;
  bindings.keys[0][0] = 5;
  EXPECT_FALSE(load_controls(bindings));
  EXPECT_EQ(bindings.keys[0][0], 17);
}

TEST_F(settings_files, controls_dat_codes_outside_the_key_tables_become_no_key) {
  std::string bytes(4 + 37 * 8, '\0');
  // Codes 256 and -2 in control 0 become -1, while 255 and 0 in control 1 are kept.
  const std::int32_t count = 37, codes[] = {256, -2, 255, 0};
  std::memcpy(bytes.data(), &count, 4);
  std::memcpy(bytes.data() + 4, codes, sizeof codes);
  write_settings("controls.dat", bytes);
  key_bindings bindings;
  ASSERT_TRUE(load_controls(bindings));
  EXPECT_EQ(bindings.keys[0][0], -1);
  EXPECT_EQ(bindings.keys[0][1], -1);
  EXPECT_EQ(bindings.keys[1][0], 255);
  EXPECT_EQ(bindings.keys[1][1], 0);
}

}  // namespace
}  // namespace hm
