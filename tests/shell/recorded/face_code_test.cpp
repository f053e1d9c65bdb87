// The face code as a player with the developer's settings meets it in the
// face generator (face_code_copy.txt): Ctrl+E shows the code over the
// preview, Ctrl+V takes a code from the clipboard into the face, a click on
// the code puts the face's code on the clipboard, and Done puts the face on
// the player.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "module/loading/game.h"
#include "platform/window/window.h"
#include "screens/face/face_gen_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class FaceCode : public test::recorded_outcome {};

// A face of the sample's one skin (two hairs, two beards, one face texture,
// two keys), worked by the code's layout: word 0 holds hair 1 + 1 = 2 (bits
// 0-5), beard 0 + 1 = 1 (bits 6-11), face texture and variant 0, hair colour
// 40 (bits 24-29) and age 21 (bits 30-35): 2 + 64 + 40 x 2^24 + 21 x 2^30 =
// 0x568000042; word 1 the keys 2 and 3 sevenths, 2 + 3 x 8 = 0x1a; words 2
// and 3 nothing. Each value lies on a step of its field, so the face built
// from it encodes to the same words.
constexpr std::array<std::uint64_t, 4> pasted_code = {0x568000042u, 0x1au, 0, 0};
const std::string digits = "0000000568000042" "000000000000001a" "0000000000000000" "0000000000000000";

TEST_F(FaceCode, TheCodeShownCopiedAndPastedIsTheFacesCode) {
  std::string shown;  // the code text while the generator is on top
  const auto watch = [&shown] {
    if (g_window_manager.top_id() != window_id::face_gen) return;
    auto* face = dynamic_cast<face_gen_window*>(g_window_manager.top());
    if (face && face->code_text && !face->code_text->is_hidden()) shown = std::string(face->code_text->text.view());
  };
  // The clipboard holds the code as a person might type it: the other
  // prefix and capital digits.
  std::string typed = "0X" + digits;
  for (char& c : typed)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  const auto put_on_clipboard = [&typed] { ASSERT_TRUE(platform::set_clipboard_text(typed)); };

  ASSERT_TRUE(replay("face_code_copy.txt", watch, put_on_clipboard));
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map) << "Done leads on to the map";

  EXPECT_EQ(shown, "k=" + digits) << "66 characters: the prefix and four words of 16 lowercase digits";
  std::string copied;
  ASSERT_TRUE(platform::get_clipboard_text(copied));
  EXPECT_EQ(copied, "0x" + digits);
  EXPECT_EQ(g_game->troops[static_cast<std::size_t>(g_game->player_troop)].face_code_1, pasted_code);
}

}  // namespace
