#pragma once
// The menu host of a test that runs the menu windows without the application:
// nothing happens, no game runs and no saved game exists. The tests' hosts
// build on it and override only what they record.
#include <cstdint>

#include "screens/menus/menu_window_host.h"

namespace hm::test {

class stand_in_menu_host : public menu_window_host {
 public:
  std::int32_t* menu_result_word() override { return &menu_result; }
  void apply_encounter_results() override {}
  bool saving_blocked() const override { return false; }
  std::int32_t save_slot_word() const override { return save_mode; }
  void set_save_mode(std::int32_t mode) override { save_mode = mode; }
  std::int32_t latest_save_slot() const override { return -1; }
  // Saves nothing, and says so with its result.
  int save_game(std::int32_t, const ruv_string*) override { return -1; }
  void end_game() override {}
  ruv_string player_name() const override { return {}; }
  void update_difficulty() override {}
  void prepare_launch(std::int32_t, std::int32_t) override {}
  void request_quit() override { quit_requested = true; }
  void module_loaded() override {}
  void set_up_mission(std::int32_t) override {}

  std::int32_t menu_result = 0;
  std::int32_t save_mode = 0;
  bool quit_requested = false;
};

}  // namespace hm::test
