// The save and load window over a folder of slot files: what each slot shows
// (a broken file marked, never fatal to the list), which buttons a selection
// enables, loading only a loadable slot, saving under a typed name (a failed
// save keeps the window open and never says "saved"), deleting after the
// question; and the in-game menu's save buttons.
#include "screens/menus/save_load_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "campaign/save/save_format.h"
#include "engine/app/input_state.h"
#include "engine/core/stream.h"
#include "module/base/ini_table.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/text/translation_table.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "screens/support/stand_in_menu_host.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"
#include "platform/input/key_codes.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

class recording_host final : public test::stand_in_menu_host {
 public:
  std::int32_t save_slot_word() const override { return 1; }
  void prepare_launch(std::int32_t mode, std::int32_t argument) override {
    launched_mode = mode;
    launched_slot = argument;
  }
  int save_game(std::int32_t slot, const ruv_string* name) override {
    saves.push_back({slot, name ? std::string(name->view()) : std::string("(none)")});
    return save_result;
  }
  void end_game() override { ++ended; }
  ruv_string player_name() const override { return ruv_string("Aldric"); }
  void update_difficulty() override { ++difficulty_updates; }

  std::int32_t launched_mode = -1;
  std::int32_t launched_slot = -1;
  std::vector<std::pair<std::int32_t, std::string>> saves;
  int save_result = 0;
  int ended = 0;
  int difficulty_updates = 0;
};

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string header_bytes(std::int32_t tag, std::int32_t version, std::int32_t module_version, const char* name,
                         float hours) {
  save_header h;
  h.tag = tag;
  h.file_version = version;
  h.module_version = module_version;
  h.save_name = ruv_string(name);
  h.player_name = ruv_string("Aldric");
  h.player_level = 4;
  h.game_hours = hours;
  binary_writer w;
  write_save_header(h, w);
  return std::string(w.contents());
}

class SaveLoadWindow : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    // The message log's lines are laid out with the test's font and materials.
    g_ui_manager.messages.resources = &resources;
    g_ui_manager.messages.font = &font;
    root = fs::temp_directory_path() / ("hm_slots_" + std::to_string(::getpid()));
    fs::remove_all(root);
    setenv("XDG_DOCUMENTS_DIR", root.c_str(), 1);
    set_module_name("Sample");
    g_compatible_module_version = 5;
    create_game_windows(g_window_manager);
    // Slot 0 good, 1 another kind of file, 2 too old a version, 3 an older
    // module, 4 cut short, 5 good after 30 game hours.
    write_file(slot(0), header_bytes(save_file_tag, 1011, 5, "Spring", 1.0f));
    write_file(slot(1), header_bytes(0x12345678, 900, 5, "Odd", 1.0f));
    write_file(slot(2), header_bytes(save_file_tag, 900, 5, "Old", 1.0f));
    write_file(slot(3), header_bytes(save_file_tag, 1011, 4, "Older module", 1.0f));
    write_file(slot(4), std::string("SKVL\xF3\x03", 6));
    write_file(slot(5), header_bytes(save_file_tag, 1011, 5, "Day two", 30.0f));
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_ui_manager.messages.resources = nullptr;
    g_ui_manager.messages.font = nullptr;
    g_input_state = input_state{};
    g_compatible_module_version = 0;
    unsetenv("XDG_DOCUMENTS_DIR");
    fs::remove_all(root);
    test::ui_test::TearDown();
  }
  fs::path slot(int n) const { return slot_file_path("Sample", n); }
  save_load_window& open(int return_to) {
    auto* w = dynamic_cast<save_load_window*>(g_window_manager.window(window_id::save_load));
    w->return_window = return_to;
    g_window_manager.set_window(window_id::save_load);
    return *w;
  }
  static void click(widget* w) {
    ASSERT_NE(w, nullptr);
    w->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
  }
  // The message box's answer, as its buttons give it, and the box closed.
  static void answer(std::int32_t& target, std::int32_t value) {
    target = value;
    g_window_manager.pop_window();
    g_window_manager.frame(0.02f);
  }

  // The message box, as the window fills it.
  static message_box_window& box() {
    return *dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  }

  // The drawn colours of the texts of a slot's panel, by text.
  static std::map<std::string, std::uint32_t> panel_text_colours(const save_load_window& w, int slot) {
    std::map<std::string, std::uint32_t> out;
    const widget* button = w.slot_buttons[static_cast<std::size_t>(slot)];
    if (!button || !button->parent) return out;
    for (const auto& child : static_cast<const container*>(button->parent)->children)
      if (child->text.length() > 0) out[std::string(child->text.view())] = child->text_draw_colour();
    return out;
  }

  fs::path root;
  recording_host host;
  scoped_menu_window_host installed{host};
};

// A damaged save: a real header whose version byte was flipped (1011 becomes
// 780), so that the fields after it are read in another version's layout.
TEST_F(SaveLoadWindow, ADamagedHeaderIsMarkedAndShowsNoDate) {
  std::string bytes = header_bytes(save_file_tag, 1011, 5, "Spring", 1.0f);
  bytes[4] = static_cast<char>(bytes[4] ^ 0xFF);
  write_file(slot(6), bytes);
  // A header of this version whose hours are no date at all.
  write_file(slot(7), header_bytes(save_file_tag, 1011, 5, "Far on", 4.4e36f));
  save_load_window& w = open(window_id::main_menu);
  ASSERT_NE(w.slot_buttons[6], nullptr);
  EXPECT_EQ(w.slots[6].file_version, 780);
  EXPECT_STREQ(save_slot_problem_text(w.slots[6]), "Incomp. File Ver.!");
  EXPECT_EQ(w.slots[6].date_text.view(), "");
  EXPECT_FALSE(w.slots[6].loadable());
  EXPECT_EQ(w.slots[7].save_name.view(), "Far on");
  EXPECT_EQ(w.slots[7].date_text.view(), "");
  // Hours past what the minutes' count holds, and no number, have no date;
  // a whole day near the end of that range still has one (35791392 hours are 1491308 days).
  for (const float hours : {4.4e36f, -4.4e36f, 3.6e7f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(save_date_text("Day %d, %d:%d%d", hours).view(), "") << hours;
  EXPECT_EQ(save_date_text("Day %d, %d:%d%d", 35791392.0f).view(), "Day 1491309, 0:00");
}

// A save of another game or of a version this one cannot read still shows
// its name and its date beside the problem's text: the header read, and the
// date comes from its hours like any other (30 hours: day 2, 6:00; 0.75
// hours: day 1, 0:45).
TEST_F(SaveLoadWindow, AForeignOrOtherVersionSaveShowsItsDateBesideItsProblem) {
  write_file(slot(6), header_bytes(0x12345678, 1011, 5, "Foreign", 30.0f));
  write_file(slot(7), header_bytes(save_file_tag, 1012, 5, "Newer", 0.75f));
  const std::string kept(g_translation_table.get_string_by_id("ui_day_datedisplay").view());
  g_translation_table.set_translation("ui_day_datedisplay", "Day %d, %d:%d%d");
  save_load_window& w = open(window_id::main_menu);
  g_translation_table.set_translation("ui_day_datedisplay", kept);
  struct expected {
    int slot;
    const char* name;
    const char* problem;
    const char* date;
  };
  for (const expected& c : {expected{6, "Foreign", "Incrct. File Type!", "Day 2, 6:00"},
                            expected{7, "Newer", "Incomp. File Ver.!", "Day 1, 0:45"}}) {
    const save_slot_entry& e = w.slots[static_cast<std::size_t>(c.slot)];
    EXPECT_EQ(e.save_name.view(), c.name) << c.slot;
    EXPECT_STREQ(save_slot_problem_text(e), c.problem) << c.slot;
    EXPECT_FALSE(e.loadable()) << c.slot;
    EXPECT_EQ(e.date_text.view(), c.date) << c.slot;
  }
  // The panel draws the date beside the problem's text.
  const std::map<std::string, std::uint32_t> shown = panel_text_colours(w, 6);
  EXPECT_EQ(shown.count("Day 2, 6:00"), 1u);
  EXPECT_EQ(shown.count("Incrct. File Type!"), 1u);
}

TEST_F(SaveLoadWindow, SlotsShowTheirHeadersAndEachProblem) {
  save_load_window& w = open(window_id::main_menu);
  EXPECT_FALSE(w.save_mode);
  // Loading lists only the slots whose files exist.
  for (int i = 0; i < save_slot_count; ++i) EXPECT_EQ(w.slot_buttons[static_cast<std::size_t>(i)] != nullptr, i <= 5) << i;
  EXPECT_EQ(w.slots[0].save_name.view(), "Spring");
  EXPECT_TRUE(w.slots[0].loadable());
  // A wrong tag says so even when the version is wrong too.
  EXPECT_STREQ(save_slot_problem_text(w.slots[1]), "Incrct. File Type!");
  EXPECT_STREQ(save_slot_problem_text(w.slots[2]), "Incomp. File Ver.!");
  EXPECT_STREQ(save_slot_problem_text(w.slots[3]), "Incomp. Mod. Ver.!");
  EXPECT_EQ(w.slots[4].unreadable, 1);
  EXPECT_FALSE(w.slots[4].loadable());
  EXPECT_EQ(save_date_text("Day %d, %d:%d%d", 30.0f).view(), "Day 2, 6:00");
  EXPECT_EQ(save_date_text("Day %d, %d:%d%d", 0.75f).view(), "Day 1, 0:45");
  // A translation with a wrong conversion prints it, never reads past the values.
  EXPECT_EQ(save_date_text("%s %d", 30.0f).view(), "%s 2");
  EXPECT_TRUE(w.main_button->is_disabled());
  EXPECT_TRUE(w.delete_button->is_disabled());
}

// The colours a slot panel's texts are drawn in: the module's normal text
// colour, and its selected colour on the panel of the chosen slot only.
TEST_F(SaveLoadWindow, TheSelectedSlotsTextsTakeTheSelectedColour) {
  ini_table layout;
  layout.pairs.push_back({ruv_string("save_b_save_t_c"), ruv_string("FFEEEEEE")});
  layout.pairs.push_back({ruv_string("save_b_save_t_h_c"), ruv_string("FFFFDD00")});
  set_layout_variable_table(&layout);
  save_load_window& w = open(window_id::main_menu);
  // The drawn colours of the texts of a slot's panel, by text.
  const auto colours = [&w](int slot) { return panel_text_colours(w, slot); };
  const std::uint32_t normal = 0xFFEEEEEEu;
  const std::uint32_t chosen = 0xFFFFDD00u;
  const std::string day_two = std::string(w.slots[5].date_text.view());
  ASSERT_FALSE(day_two.empty());
  EXPECT_EQ(colours(0), (std::map<std::string, std::uint32_t>{{"Spring", normal}, {std::string(w.slots[0].date_text.view()), normal}}));
  click(w.slot_buttons[1]);
  EXPECT_EQ(colours(1).at("Incrct. File Type!"), chosen);
  click(w.slot_buttons[5]);
  // The slot left goes back to the normal colour.
  EXPECT_EQ(colours(1).at("Incrct. File Type!"), normal);
  EXPECT_EQ(colours(5), (std::map<std::string, std::uint32_t>{{"Day two", chosen}, {day_two, chosen}}));
  EXPECT_EQ(colours(0).at("Spring"), normal);
  set_layout_variable_table(nullptr);
  reset_layout_variable_log();
}

TEST_F(SaveLoadWindow, OnlyALoadableSlotStartsTheLoad) {
  save_load_window& w = open(window_id::main_menu);
  for (int bad : {1, 2, 3, 4}) {
    click(w.slot_buttons[static_cast<std::size_t>(bad)]);
    EXPECT_EQ(w.selected, bad);
    EXPECT_FALSE(w.main_button->is_disabled());
    click(w.main_button);
    EXPECT_EQ(host.launched_mode, -1) << bad;
    EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  }
  click(w.slot_buttons[5]);
  click(w.main_button);
  EXPECT_EQ(host.launched_mode, 1);
  EXPECT_EQ(host.launched_slot, 5);
  EXPECT_EQ(g_window_manager.top_id(), window_id::launch);
  EXPECT_EQ(g_window_manager.window(window_id::launch)->mode, 1);
}

TEST_F(SaveLoadWindow, SavingAsksANameAndAFailedSaveKeepsTheWindow) {
  save_load_window& w = open(window_id::in_game_menu);
  EXPECT_TRUE(w.save_mode);
  for (widget* b : w.slot_buttons) EXPECT_NE(b, nullptr);
  // An empty slot: save enabled, nothing to delete.
  click(w.slot_buttons[7]);
  EXPECT_FALSE(w.main_button->is_disabled());
  EXPECT_TRUE(w.delete_button->is_disabled());
  click(w.main_button);
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(w.entered_name.view(), "Aldric");
  // Cancelled: nothing saved, the window stays.
  answer(w.name_answer, 1);
  EXPECT_TRUE(host.saves.empty());
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);

  // A used slot offers its own name; the save fails: the window stays, a
  // notice over it says so, and "saved" is never shown.
  click(w.slot_buttons[0]);
  click(w.main_button);
  EXPECT_EQ(w.entered_name.view(), "Spring");
  host.save_result = 1;
  const std::size_t lines = g_ui_manager.messages.log_history.size();
  w.entered_name = ruv_string("Camp");
  answer(w.name_answer, 0);
  ASSERT_EQ(host.saves.size(), 1u);
  EXPECT_EQ(host.saves[0], std::make_pair(0, std::string("Camp")));
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  EXPECT_EQ(std::string(box().text.view()), "Error: Unable to save game!!!!!");
  EXPECT_EQ(box().buttons[1], nullptr);
  g_window_manager.pop_window();
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  EXPECT_EQ(g_ui_manager.messages.log_history.size(), lines);

  // Saved: "ui_game_saved" after the save's own report, and back.
  host.save_result = 0;
  click(w.main_button);
  w.entered_name = ruv_string("Camp");
  answer(w.name_answer, 0);
  EXPECT_EQ(host.saves.size(), 2u);
  EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
  ASSERT_EQ(g_ui_manager.messages.log_history.size(), lines + 1);
  EXPECT_EQ(g_ui_manager.messages.log_history.back().view(),
            g_translation_table.get_string_by_id("ui_game_saved").view());
}

TEST_F(SaveLoadWindow, DeletingAsksFirstAndRereadsTheSlots) {
  save_load_window& w = open(window_id::main_menu);
  // The Delete key does nothing while no slot is selected.
  g_input_state.keys[platform::key::del] = 1;
  g_window_manager.frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  g_input_state = input_state{};
  click(w.slot_buttons[0]);
  EXPECT_FALSE(w.delete_button->is_disabled());
  g_input_state.keys[platform::key::del] = 1;
  g_window_manager.frame(0.02f);
  g_input_state = input_state{};
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  answer(w.delete_answer, 1);
  EXPECT_TRUE(fs::exists(slot(0)));
  click(w.delete_button);
  answer(w.delete_answer, 0);
  EXPECT_FALSE(fs::exists(slot(0)));
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  EXPECT_EQ(w.slot_buttons[0], nullptr);
  EXPECT_EQ(w.selected, -1);
}

TEST_F(SaveLoadWindow, InGameMenuKeepsTheGameWhenItsSaveFails) {
  auto* menu = dynamic_cast<in_game_menu_window*>(g_window_manager.window(window_id::in_game_menu));
  menu->return_window = window_id::world_map;
  g_window_manager.set_window(window_id::in_game_menu);
  host.save_result = 1;
  // Each failure is told in a notice over the menu, which stays under it.
  for (widget* b : {menu->save_and_exit_button, menu->save_button}) {
    click(b);
    EXPECT_EQ(host.ended, 0);
    ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
    EXPECT_EQ(std::string(box().text.view()), "Error: Unable to save game!!!!!");
    g_window_manager.pop_window();
    EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
  }
  EXPECT_EQ(host.saves.size(), 2u);

  host.save_result = 0;
  click(menu->save_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  g_window_manager.set_window(window_id::in_game_menu);
  click(menu->save_and_exit_button);
  EXPECT_EQ(host.saves, (std::vector<std::pair<std::int32_t, std::string>>(4, {-1, "(none)"})));
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(host.difficulty_updates, 2);
  EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);

  g_window_manager.set_window(window_id::in_game_menu);
  click(menu->save_as_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  EXPECT_EQ(g_window_manager.window(window_id::save_load)->return_window, window_id::in_game_menu);
}

}  // namespace
}  // namespace hm
