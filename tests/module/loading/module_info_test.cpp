/*
 * Tests process_module_info, which applies the directives of an ini_table to global settings
 * (g_module_settings, g_map_bounds, g_display_wp and the version globals) and passes each resource
 * load to a callback. Each test turns text into a table through a temporary file and runs it with
 * a callback that records loads instead of performing them. It then checks the globals and the
 * captured log lines. The fixture resets every global the function writes before and after each
 * test, so no test depends on another's leftovers.
 */
#include "module/loading/module_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/resource/resource_device.h"
#include "engine/resource/resource_manager.h"
#include "module/base/ini_table.h"
#include "module/base/module_settings.h"
#include "module/support/module_test_support.h"

namespace hm {
namespace {

// The text is written to a tmpfile and rewound before read_ini_file runs, because without the
// rewind the reader would start at the end of the file and see nothing.
ini_table table_of(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  ini_table table;
  read_ini_file(table, file);
  std::fclose(file);
  return table;
}

class ProcessModuleInfo : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
  void TearDown() override { reset_settings(); }

  // These are process-wide globals shared by all tests, so both SetUp and TearDown call this to
  // start and leave each test from the same state.
  static void reset_settings() {
    g_module_settings.set_defaults();
    g_map_bounds = world_map_bounds{};
    g_display_wp = weapon_proficiency_display{};
    g_module_version = 0;
    g_compatible_module_version = 0;
  }

  // Applies the text; resource loads are recorded instead of performed.
  void apply(const std::string& text) {
    // The callback only appends (name, from_module) to loads, in call order, so tests can check
    // which resources were asked for and with which flag.
    process_module_info(table_of(text), [this](const ruv_string& name, bool from_module) {
      loads.emplace_back(name.c_str(), from_module);
    });
  }

  std::vector<std::pair<std::string, bool>> loads;
};

// Checks a freshly constructed module_settings rather than g_module_settings, so the defaults are
// tested apart from set_defaults; map bounds default to -50..50 on both axes.
TEST_F(ProcessModuleInfo, DefaultsMatchAModuleThatSaysNothing) {
  const module_settings s;
  EXPECT_TRUE(s.module_name.empty());
  EXPECT_FLOAT_EQ(s.time_multiplier, 0.15f);
  EXPECT_FLOAT_EQ(s.seeing_range_multiplier, 6.5f);
  EXPECT_FLOAT_EQ(s.track_spotting_multiplier, 0.8f);
  EXPECT_EQ(s.skill_leadership_bonus, 5);
  EXPECT_EQ(s.base_companion_limit, 5);
  EXPECT_FLOAT_EQ(s.hero_wounded_threshold, 15.0f);
  EXPECT_FLOAT_EQ(s.player_wounded_threshold, 5.0f);
  EXPECT_EQ(s.starting_year, 1200);
  EXPECT_EQ(s.starting_month, 2);
  EXPECT_EQ(s.starting_day, 12);
  EXPECT_FLOAT_EQ(s.armor_soak_factor_against_cut, 1.0f);
  EXPECT_FLOAT_EQ(s.armor_soak_factor_against_pierce, 0.5f);
  EXPECT_FLOAT_EQ(s.armor_soak_factor_against_blunt, 0.5f);
  EXPECT_FLOAT_EQ(s.armor_reduction_factor_against_cut, 0.0f);
  EXPECT_FLOAT_EQ(s.missile_damage_speed_power, 1.0f);
  EXPECT_FALSE(s.show_party_ids_instead_of_names);
  EXPECT_EQ(s.works_with_version_min, 0);
  EXPECT_EQ(s.works_with_version_max, 1000000);
  const world_map_bounds b;
  EXPECT_EQ(std::vector<float>({b.min_x, b.min_y, b.max_x, b.max_y}), std::vector<float>({-50, -50, 50, 50}));
}

// Keys match regardless of case ("Time_Multiplier"), words after a number are ignored, a nonzero
// value such as 2 sets a flag, and a display switch not named keeps 1. starting_year is applied
// without any log line.
TEST_F(ProcessModuleInfo, AppliesDirectivesWithTheirLogLines) {
  test::log_capture log;
  apply(
      "Time_Multiplier = 0.5 trailing words\n"
      "base_companion_limit = 25\n"
      "module_name = MyModule\n"
      "map_max_x = 180\n"
      "starting_year = 1257\n"
      "show_party_ids_instead_of_names = 2\n"
      "display_wp_firearms = 0\n"
      "compatible_module_version = 7\n");
  EXPECT_FLOAT_EQ(g_module_settings.time_multiplier, 0.5f);
  EXPECT_EQ(g_module_settings.base_companion_limit, 25);
  EXPECT_EQ(g_module_settings.module_name, "MyModule");
  EXPECT_FLOAT_EQ(g_map_bounds.max_x, 180.0f);
  EXPECT_EQ(g_module_settings.starting_year, 1257);
  EXPECT_TRUE(g_module_settings.show_party_ids_instead_of_names);
  EXPECT_EQ(g_display_wp.firearms, 0);
  EXPECT_EQ(g_display_wp.archery, 1);
  EXPECT_EQ(g_compatible_module_version, 7);
  EXPECT_EQ(log.lines_starting_with("Setting Time Multiplier = "),
            std::vector<std::string>{"Setting Time Multiplier = 0.500000"});
  EXPECT_EQ(log.lines_starting_with("Setting Base Companion Limit = "),
            std::vector<std::string>{"Setting Base Companion Limit = 25"});
  EXPECT_EQ(log.lines_starting_with("Module_name = "), std::vector<std::string>{"Module_name = MyModule"});
  EXPECT_EQ(log.lines_starting_with("Setting Map Max X = "),
            std::vector<std::string>{"Setting Map Max X = 180.000000"});
  // Silent directives write nothing; nothing was unrecognised.
  EXPECT_TRUE(log.lines_starting_with("Unrecognized").empty());
  EXPECT_EQ(log.text().find("starting_year"), std::string::npos);
}

// Each case pairs a line with a pointer to the float field it should set, so one loop covers
// several fields. The ranges traced: missile 3 gives 2 and 0.5 gives 1; player_xp 0 gives 1 and 12
// gives 10; hero_xp 0 stays 0. The melee "abc" case gives 1.0 right after 1.5 was applied, so an
// unparsable value does not keep the previous one.
TEST_F(ProcessModuleInfo, LimitedValuesAreHeldToTheirRange) {
  struct limit_case {
    const char* line;
    float module_settings::*field;
    float expected;
  };
  const std::vector<limit_case> cases = {
      {"missile_damage_speed_power = 3", &module_settings::missile_damage_speed_power, 2.0f},
      {"missile_damage_speed_power = 2", &module_settings::missile_damage_speed_power, 2.0f},
      {"missile_damage_speed_power = 0.5", &module_settings::missile_damage_speed_power, 1.0f},
      {"melee_damage_speed_power = 1.5", &module_settings::melee_damage_speed_power, 1.5f},
      {"melee_damage_speed_power = abc", &module_settings::melee_damage_speed_power, 1.0f},
      {"player_xp_multiplier = 0", &module_settings::player_xp_multiplier, 1.0f},
      {"player_xp_multiplier = 12", &module_settings::player_xp_multiplier, 10.0f},
      {"hero_xp_multiplier = 0", &module_settings::hero_xp_multiplier, 0.0f},
  };
  for (const limit_case& c : cases) {
    apply(c.line);
    EXPECT_FLOAT_EQ(g_module_settings.*c.field, c.expected) << c.line;
  }
}

// Both spellings write one field, so whichever comes later in the text wins. Each of the four
// directives logs under the misspelled name, giving four lines.
TEST_F(ProcessModuleInfo, BothSpellingsOfTheInterruptThresholdSetOneValueAndTheLaterWins) {
  test::log_capture log;
  apply("damage_interrupt_attack_threshold = 3\ndamage_interrupt_attack_treshold = 4\n");
  EXPECT_FLOAT_EQ(g_module_settings.damage_interrupt_attack_threshold, 4.0f);
  apply("damage_interrupt_attack_treshold = 4\ndamage_interrupt_attack_threshold = 3\n");
  EXPECT_FLOAT_EQ(g_module_settings.damage_interrupt_attack_threshold, 3.0f);
  EXPECT_EQ(log.lines_starting_with("Setting damage_interrupt_attack_treshold = ").size(), 4u);
}

// Loads happen as their lines are reached. So the first load still sees the default 0.15, and the
// later ones see 0.3. load_resource passes false, while both module spellings pass true and log as
// "Loading Module Resource".
TEST_F(ProcessModuleInfo, ResourcesLoadInLineOrderBeforeLaterDirectives) {
  test::log_capture log;
  std::vector<float> seen_time_multiplier;
  process_module_info(table_of("load_resource = core_a\n"
                               "time_multiplier = 0.3\n"
                               "load_mod_resource = mod_b\n"
                               "load_module_resource = mod_c\n"),
                      [&](const ruv_string& name, bool from_module) {
                        loads.emplace_back(name.c_str(), from_module);
                        seen_time_multiplier.push_back(g_module_settings.time_multiplier);
                      });
  EXPECT_EQ(loads, (std::vector<std::pair<std::string, bool>>{{"core_a", false}, {"mod_b", true}, {"mod_c", true}}));
  EXPECT_EQ(seen_time_multiplier, (std::vector<float>{0.15f, 0.3f, 0.3f}));
  EXPECT_EQ(log.lines_starting_with("Loading Resource "), std::vector<std::string>{"Loading Resource core_a"});
  EXPECT_EQ(log.lines_starting_with("Loading Module Resource "),
            (std::vector<std::string>{"Loading Module Resource mod_b", "Loading Module Resource mod_c"}));
}

// A resource file that cannot be read stops the game with the reader's own
// message, followed by the line of module.ini that named it (a comment and a
// line longer than a pair's 250 characters counted as the lines they are).
TEST_F(ProcessModuleInfo, AResourceFileThatCannotBeReadNamesTheLineThatNamedIt) {
  ini_table table = table_of("# the module's resources\n"
                             "load_mod_resource = mod_a\n" +
                             std::string(300, 'x') + "\n"
                             "load_mod_resource = mod_b\n");
  table.path = "Modules\\M\\module.ini";
  // With this in scope, ruv_error throws fatal_error, which is caught here so the message can be
  // compared.
  scoped_fatal_throw fatal;
  std::string message;
  try {
    process_module_info(table, [](const ruv_string& name, bool) {
      if (name.equals_cstr("mod_b")) ruv_error("Unable to open file: %s.brf\n", name.c_str());
    });
  } catch (const fatal_error& e) {
    message = e.what();
  }
  // The note is placed before the reader's trailing line feed.
  EXPECT_EQ(message, "Unable to open file: mod_b.brf (named in Modules\\M\\module.ini, line 4)\n");
  // Past the directive the note is gone.
  EXPECT_EQ(test::fatal_message([] { ruv_error("Unable to open %s", "x"); }), "Unable to open x");
}

// With pixel shaders in use on the device, vertex colours stay non-linear during every load and
// only become linear once all directives are done.
TEST_F(ProcessModuleInfo, MakesVertexColoursLinearAfterTheDirectives) {
  null_resource_device device;
  device.caps.pixel_shaders_in_use = true;
  g_resource_manager.set_device_hooks(&device);
  bool linear_during_loads = true;
  process_module_info(table_of("load_resource = core_a\n"), [&](const ruv_string&, bool) {
    linear_during_loads = g_resource_manager.vertex_colors_linear;
  });
  EXPECT_FALSE(linear_during_loads);
  EXPECT_TRUE(g_resource_manager.vertex_colors_linear);
  // Both globals are put back so later tests see no device and non-linear colours.
  g_resource_manager.set_device_hooks(nullptr);
  g_resource_manager.vertex_colors_linear = false;
}

// The one-character key "q" is passed over silently, while "#x" and the unknown directive each get
// one line.
TEST_F(ProcessModuleInfo, UnknownKeysLongerThanOneCharacterAreLogged) {
  test::log_capture log;
  // A lone "#" after a blank is a one-character key, "#x" is longer; empty
  // lines and the empty pair after the final line feed are passed over.
  apply("\n # comment\n #x\nq = 1\nno_such_directive = 1\nTIME_multiplier = 0.2\n");
  EXPECT_EQ(log.lines_starting_with("Unrecognized Module_info directive = "),
            (std::vector<std::string>{"Unrecognized Module_info directive = #x. Skipping.",
                                      "Unrecognized Module_info directive = no_such_directive. Skipping."}));
  EXPECT_FLOAT_EQ(g_module_settings.time_multiplier, 0.2f);
}

// A run whose text never names archery still leaves it at 1, so a 0 from an earlier run does not
// carry over.
TEST_F(ProcessModuleInfo, DisplaySwitchesStartAtOneOnEveryRun) {
  apply("display_wp_archery = 0");
  EXPECT_EQ(g_display_wp.archery, 0);
  apply("num_hints = 4");
  EXPECT_EQ(g_display_wp.archery, 1);
  EXPECT_EQ(g_module_settings.num_hints, 4);
}

// 99999999999 is held to 2147483647 and its negative to the lowest 32-bit value; that value is
// written as -2147483647 - 1 because 2147483648 does not fit in an int.
TEST_F(ProcessModuleInfo, IntegerValuesOutsideThe32BitRangeAreHeldToIt) {
  apply("works_with_version_max = 99999999999\nworks_with_version_min = -99999999999");
  EXPECT_EQ(g_module_settings.works_with_version_max, 2147483647);
  EXPECT_EQ(g_module_settings.works_with_version_min, -2147483647 - 1);
}

}  // namespace
}  // namespace hm
