// The save window's answers a player may give that data/inputs/save_slots.txt
// does not, played through that recording with its events changed: the
// Delete key in place of the Delete button, and the name box's Cancel in
// place of its OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/input/key_codes.h"
#include "screens/menus/save_load_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class SaveWindowAnswers : public test::recorded_outcome {
 protected:
  static std::filesystem::path slots() { return home->path() / "documents" / "Hoofmarch Savegames" / "Sample"; }
};

// The recording's clicks on Delete: an empty slot chosen, then the ninth.
constexpr std::uint32_t delete_clicks[] = {2721, 2801};
// The frame of the second click on the name box's OK (the first takes the
// focus off its field) in the save as into the ninth slot.
constexpr std::uint32_t ok_of_the_ninth = 2601;

// With an empty slot chosen Delete is disabled and its key asks nothing;
// with the saved ninth slot chosen the key asks "Delete this saved game?",
// once, and Yes removes sg08.sav; the game's own slot and the fifth stay.
TEST_F(SaveWindowAnswers, TheDeleteKeyDeletesOnlyAChosenSavedSlotAfterTheQuestion) {
  std::filesystem::remove_all(slots());
  int questions = 0;
  bool asking = false;
  ASSERT_TRUE(replay(
      "save_slots.txt",
      [&] {
        const auto* box = dynamic_cast<const message_box_window*>(g_window_manager.top());
        const bool now = box && std::string(box->text.view()) == "Delete this saved game?";
        questions += now && !asking ? 1 : 0;
        asking = now;
      },
      {},
      [](std::vector<recorded_input_event>& events) {
        for (recorded_input_event& e : events)
          for (std::uint32_t at : delete_clicks)
            if (e.what == recorded_input_event::kind::button && (e.frame == at || e.frame == at + 1)) {
              e.what = recorded_input_event::kind::key;
              e.code = platform::key::del;
            }
      }));
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(std::filesystem::exists(slots() / "sg00.sav"));
  EXPECT_TRUE(std::filesystem::exists(slots() / "sg04.sav"));
  EXPECT_FALSE(std::filesystem::exists(slots() / "sg08.sav"));
}

// The save as into the ninth slot answered with the name box's Cancel (the
// box's second button, 0.055 below OK: 74 pixels of the 1010 high window)
// and the play stopped there: the save window stays open on top and the
// ninth slot is never written; the two saves before stand.
TEST_F(SaveWindowAnswers, CancellingTheNameBoxSavesNothingAndKeepsTheWindow) {
  std::filesystem::remove_all(slots());
  ASSERT_TRUE(replay("save_slots.txt", {}, {}, [](std::vector<recorded_input_event>& events) {
    std::erase_if(events, [](const recorded_input_event& e) { return e.frame > ok_of_the_ninth + 2; });
    for (recorded_input_event& e : events)
      if (e.frame == ok_of_the_ninth - 1 && e.what == recorded_input_event::kind::move) e.dy += 74;
  }));
  EXPECT_EQ(g_window_manager.top_id(), window_id::save_load);
  EXPECT_TRUE(std::filesystem::exists(slots() / "sg00.sav"));
  EXPECT_TRUE(std::filesystem::exists(slots() / "sg04.sav"));
  EXPECT_FALSE(std::filesystem::exists(slots() / "sg08.sav"));
}

}  // namespace
