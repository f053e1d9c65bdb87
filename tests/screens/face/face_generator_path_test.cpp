// The face generator reached as a player of the sample reaches it: the
// recorded new character (new_character.txt) played into the running game
// from the first menu: "Start the game", the points spent, the character
// window's Done, then the face generator with its head in the preview, a
// random face and Done, which leads on to the world map. The player's face
// is the one the generator showed, no longer the troop's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "module/loading/game.h"
#include "render/entity/entity.h"
#include "shell/game_application.h"
#include "shell/support/recorded_file.h"
#include "shell/support/started_game.h"
#include "screens/face/face_gen_window.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class FaceGeneratorPath : public test::started_game {};

TEST_F(FaceGeneratorPath, TheRecordedNewCharacterLeavesTheGeneratorsFaceOnThePlayer) {
  ASSERT_LT(app->frame_counter, 60u) << "the recording starts at frame 60, on the first menu";
  app->fixed_frame_time = game_application::headless_frame_time;
  const std::int32_t player = g_game->player_troop;
  const std::array<std::uint64_t, 4> own = g_game->troops[static_cast<std::size_t>(player)].face_code_1;
  ASSERT_TRUE(test::play_recording(*app, "new_character.txt"));
  auto* generator = dynamic_cast<face_gen_window*>(g_window_manager.window(window_id::face_gen));
  ASSERT_NE(generator, nullptr);

  // On to the face generator, through the character window.
  bool sheet = false;
  for (int i = 0; i < 600 && g_window_manager.top_id() != window_id::face_gen; ++i) {
    frame();
    sheet = sheet || g_window_manager.top_id() == window_id::character;
  }
  ASSERT_TRUE(sheet) << "the face generator opened without the character window";
  ASSERT_EQ(g_window_manager.top_id(), window_id::face_gen);
  EXPECT_EQ(generator->troop, player);
  // The head stands in the preview, at a size.
  ASSERT_NE(generator->face_entity, nullptr);
  ASSERT_FALSE(generator->face_entity->meshes.empty());
  generator->face_entity->compute_local_bounds();
  EXPECT_GT(generator->face_entity->get_bounding_radius(), 0.05f);
  ASSERT_NE(generator->face_view, nullptr);
  EXPECT_GT(generator->face_view->size.x, 0.1f);
  EXPECT_GT(generator->face_view->size.y, 0.1f);

  // Until its Done: the new game goes on on the world map; the menu after
  // creation leaves for it without showing an option.
  std::array<std::uint64_t, 4> shown{};
  for (int i = 0; i < 600 && g_window_manager.top_id() != window_id::world_map; ++i) {
    if (g_window_manager.top_id() == window_id::face_gen) shown = generator->code;
    if (const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top())) {
      EXPECT_EQ(menu->option_count, 0);
    }
    frame();
  }
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  const std::array<std::uint64_t, 4> now = g_game->troops[static_cast<std::size_t>(player)].face_code_1;
  EXPECT_NE(now, own) << "the random face did not reach the player";
  EXPECT_EQ(now, shown);
  app->use_recorded_input(nullptr);
  app->fixed_frame_time = 0.0f;
}

// The generator opened on no troop in the running game, over the sample's
// real skins: it builds a face of the first skin to look at, and Done
// changes no troop's face and goes back.
TEST_F(FaceGeneratorPath, OpenedOnNoTroopItShowsAFaceAndDoneChangesNoTroop) {
  new_game();
  std::vector<std::array<std::uint64_t, 4>> faces;
  for (const auto& t : g_game->troops) faces.push_back(t.face_code_1);
  auto* generator = dynamic_cast<face_gen_window*>(g_window_manager.window(window_id::face_gen));
  ASSERT_NE(generator, nullptr);
  generator->state_word = 99;
  ASSERT_TRUE(open_face_generator(-1, window_id::game_menu));
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::face_gen);
  EXPECT_EQ(generator->skin_index, 0);
  ASSERT_NE(generator->face_entity, nullptr);
  EXPECT_FALSE(generator->face_entity->meshes.empty());
  generator->randomise->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  frame();
  generator->done->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(g_game->troops[i].face_code_1, faces[i]) << i;
}

}  // namespace
