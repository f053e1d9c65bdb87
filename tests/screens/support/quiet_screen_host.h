#pragma once
// The mission screen's host of a test that plays a screen without the
// application: no campaign to save or rest in, no conversation, no next
// mission, no scene editor. The mission's own answers (triggers, texts,
// windows) stay; a test's host overrides what it records.
#include "screens/mission/mission_screen_window.h"

namespace hm::test {

class quiet_screen_host : public mission_screen_host {
 public:
  void quick_save() override {}
  void apply_mission_results(mission&) override {}
  void start_conversation(mission&, int) override {}
  void request_mission_setup(int, int) override {}
  void request_menu_mission() override {}
  bool rest_pending() override { return false; }
  bool quick_save_blocked() override { return false; }
  void select_note_page(std::int32_t, std::int32_t) override {}
  std::int32_t take_question_answer() override { return -1; }
  std::int32_t take_requested_presentation() override { return -1; }
  void request_menu_refresh() override {}
  void enter_edit_mode(mission&, edit_mode_view&) override {}
  void edit_mode_frame(mission&, edit_mode_view&) override {}
  void leave_edit_mode(mission&, edit_mode_view&) override {}
  bool ask_about_unsaved_scene_edits(mission&, edit_mode_view&) override { return false; }
  void forget_edit_selection() override {}
};

}  // namespace hm::test
