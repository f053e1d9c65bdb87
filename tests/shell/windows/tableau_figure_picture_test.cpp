// The sample's window pictures (the party window's troop, the inventory's and
// the character sheet's player) drawn offscreen on OpenGL with the program's
// own figure builder, and held against what a player must see: the posed
// figure inside the picture, not the tableau's bare background.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../screens/support/sample_picture_game.h"
#include "module/loading/game.h"
#include "module/media/tableau_material.h"
#include "platform/png_file.h"
#include "render/entity/render_view.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "shell/windows/tableau_figures.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/mesh_builders.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

constexpr std::uint32_t width = 320;
constexpr std::uint32_t height = 240;

class TableauFigurePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = std::make_unique<test::sample_picture_game>();
    test::open_sample_picture_game(*state_, "tableau figure picture", width, height);
    if (!state_->gl) return;
    test::attach_game_scene_view(*state_->device, 15);
    install_tableau_scene_host();
  }

  static void TearDownTestSuite() {
    if (state_->gl) {
      g_tableau_manager.figure_builder = nullptr;
      g_tableau_manager.purge_unused_instances();
    }
    test::close_sample_picture_game(*state_);
    state_.reset();
  }

  void SetUp() override {
    if (!state_->gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  }

  static std::unique_ptr<test::sample_picture_game> state_;
};

std::unique_ptr<test::sample_picture_game> TableauFigurePicture::state_;

// The tableau (code, object) drawn as a window draws its picture: the quad
// fitted to the whole screen, its instance rendered on demand when drawn.
std::vector<std::uint32_t> draw_picture(gpu::device& device, int code, std::int64_t object) {
  device.set_viewport({0, 0, width, height, 0.0f, 1.0f});
  device.clear(gpu::clear_target | gpu::clear_zbuffer | gpu::clear_stencil, 0xFF00FF00u, 1.0f, 0);
  std::unique_ptr<mesh> quad = g_tableau_manager.make_quad_mesh(code, object);
  EXPECT_NE(quad, nullptr);
  render_view view;
  set_up_interface_view(view, width, height);
  if (quad) {
    fit_mesh_to_box(*quad, {interface_width, interface_height});
    quad->render(view, frame::identity());
  }
  g_scene_view.render();
  std::vector<std::uint32_t> argb;
  EXPECT_EQ(device.read_back_buffer(0, 0, width, height, argb), gpu::result::ok);
  view.destroy();
  quad.reset();
  // The next drawing renders its instance afresh.
  g_tableau_manager.purge_unused_instances();
  return argb;
}

TEST_F(TableauFigurePicture, EachWindowsPictureShowsItsFigure) {
  ASSERT_NE(g_game, nullptr);
  const int player = g_game->player_troop;
  ASSERT_GE(player, 0);
  struct row {
    const char* window;
    int tableau;  // index into the module's tableau codes
    std::int64_t object;
  };
  // The party window's object is the troop twice over plus its list (0,
  // the party's members); the others show the troop itself.
  const row rows[] = {
      {"character", 0, player},
      {"inventory", 1, player},
      {"party", 2, static_cast<std::int64_t>(player) * 2},
  };
  for (const row& r : rows) {
    const int code = g_tableau_materials.codes[static_cast<std::size_t>(r.tableau)];
    ASSERT_GE(code, 0) << r.window;

    g_tableau_manager.figure_builder = nullptr;
    const std::vector<std::uint32_t> bare = draw_picture(*state_->device, code, r.object);
    g_tableau_manager.figure_builder = build_tableau_figure;
    const std::vector<std::uint32_t> shown = draw_picture(*state_->device, code, r.object);
    ASSERT_EQ(bare.size(), std::size_t{width} * height) << r.window;
    ASSERT_EQ(shown.size(), bare.size()) << r.window;
    platform::write_argb_png(std::string(HOOFMARCH_BINARY_DIR "/tableau_figure_") + r.window + ".png",
                             width, height, shown);

    // The picture covers the screen: without a figure it is the tableau's
    // background, not the cleared green.
    int cleared = 0;
    for (std::uint32_t c : bare)
      if ((c & 0xFFFFFFu) == 0x00FF00u) ++cleared;
    EXPECT_LT(cleared, static_cast<int>(bare.size()) / 100) << r.window;

    // The figure stands in the middle of the picture, as tall as a good part
    // of it: the middle column changes over much of its height, the
    // picture's corners not at all.
    int figure_rows = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      bool changed = false;
      for (std::uint32_t x = width * 2 / 5; x < width * 3 / 5 && !changed; ++x)
        changed = bare[std::size_t{y} * width + x] != shown[std::size_t{y} * width + x];
      if (changed) ++figure_rows;
    }
    EXPECT_GT(figure_rows, static_cast<int>(height) / 4) << r.window;
    for (std::uint32_t y : {0u, height - 1})
      for (std::uint32_t x : {0u, width - 1})
        EXPECT_EQ(bare[std::size_t{y} * width + x], shown[std::size_t{y} * width + x]) << r.window;
  }
}

}  // namespace
}  // namespace hm
