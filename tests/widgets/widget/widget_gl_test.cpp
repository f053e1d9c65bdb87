// A panel of widgets drawn on OpenGL through the scene view's interface view
// and read back: each widget's colour lands inside its own box, and content
// scrolled out of a scrollable container's box is cut off. Skipped where no
// OpenGL 3.3 context can be made.
#include <gtest/gtest.h>

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/shader_record.h"
#include "engine/resource/records/texture_record.h"
#include "engine/settings/game_options.h"
#include "render/support/gl_test_device.h"
#include "render/view/interface_view.h"
#include "render/view/mesh_building.h"
#include "render/view/scene_view.h"
#include "widgets/preview/scene_preview.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

constexpr std::uint32_t width = 200;
constexpr std::uint32_t height = 150;
constexpr std::uint32_t background = 0xFF000000u;
constexpr std::uint32_t grey = 0xFF808080u;
constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t green = 0xFF00FF00u;
constexpr std::uint32_t blue = 0xFF0000FFu;
constexpr std::uint32_t yellow = 0xFFFFFF00u;

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFFu); }

class WidgetGl : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    const test::offscreen_gl opened = test::open_offscreen_gl("widget test", width, height, win_, system_, device_);
    ASSERT_NE(opened, test::offscreen_gl::no_window);
    if (opened == test::offscreen_gl::no_context) GTEST_SKIP() << "no OpenGL 3.3 context";
    std::string errors;
    ASSERT_EQ(device_->create_effect(test::engine_effect_text(), effect_, errors), gpu::result::ok) << errors;
    ASSERT_TRUE(flat_.create(*device_, *effect_));

    view_.options = &options_;
    view_.set_up_buffers(1);
    view_.set_device(device_.get());
    view_.set_effect(effect_.get());
    view_.restore_device_objects();
    set_view_renderer(&view_);
    g_ui_manager.screen_width = width;
    g_ui_manager.screen_height = height;
  }

  void TearDown() override {
    g_ui_manager.clear();
    if (get_view_renderer() == &view_) set_view_renderer(nullptr);
    view_.set_device(nullptr);
    flat_.release();
    effect_.reset();
    device_.reset();
    system_.reset();
    win_.reset();
    test::ui_test::TearDown();
  }

  // A flat box in one colour with the effect's material.
  std::unique_ptr<mesh> box(float w, float h, std::uint32_t colour) {
    auto m = std::make_unique<mesh>();
    add_rect_quad(*m, vec3(0.0f, 0.0f, 0.0f), w, h, colour);
    m->set_material(&flat_.mat);
    m->set_shader_class(1);
    return m;
  }
  // A grey panel over (x, y, w, h), made the top root widget.
  window_container& panel(float x, float y, float w, float h) {
    auto c = std::make_unique<window_container>();
    window_container& p = *c;
    p.set_position({x, y});
    p.set_size({w, h});
    p.set_mesh_slot(slot_background, box(w, h, grey));
    g_ui_manager.push_root_widget(std::move(c));
    return p;
  }
  template <class W>
  W* place(container& c, std::unique_ptr<W> w, float x, float y, float wd, float ht, std::uint32_t colour,
           int slot = slot_background) {
    W* raw = c.add(std::move(w));
    raw->set_position({x, y});
    raw->set_size({wd, ht});
    raw->set_mesh_slot(slot, box(wd, ht, colour));
    return raw;
  }

  // Draws the roots and reads the picture back.
  std::vector<std::uint32_t> draw() {
    render_view ui;
    set_up_interface_view(ui, width, height);
    ui.flags |= view_flag_clear_colour;
    ui.clear_colour = background;
    g_ui_manager.draw(ui);
    EXPECT_TRUE(view_.render());
    std::vector<std::uint32_t> pixels;
    EXPECT_EQ(device_->read_back_buffer(0, 0, width, height, pixels), gpu::result::ok);
    ui.clear_meshes();
    return pixels;
  }
  // The pixel at a UI point (x 0..1 across, y 0..0.75 upwards).
  static std::uint32_t at(const std::vector<std::uint32_t>& pixels, float x, float y) {
    const auto px = static_cast<std::uint32_t>(x * width);
    const auto py = static_cast<std::uint32_t>((1.0f - y / 0.75f) * height);
    return pixels[std::min(py, height - 1) * width + std::min(px, width - 1)];
  }
  // Whether the pixel shows the colour: the same channels bright and dark
  // (the device's colour handling changes the exact values; the grey of the
  // panel comes out lighter).
  static bool shows(std::uint32_t pixel, std::uint32_t colour) {
    const int r = channel(pixel, 16), g = channel(pixel, 8), b = channel(pixel, 0);
    switch (colour) {
      case background: return r < 30 && g < 30 && b < 30;
      case grey: return r > 90 && r < 230 && std::abs(r - g) < 10 && std::abs(r - b) < 10;
      case red: return r > 200 && g < 100 && b < 100;
      case green: return g > 200 && r < 100 && b < 100;
      case blue: return b > 200 && r < 100 && g < 100;
      case yellow: return r > 200 && g > 200 && b < 150;
      default: return false;
    }
  }

  std::unique_ptr<platform::window> win_;
  std::unique_ptr<gpu::gpu_system> system_;
  std::unique_ptr<gpu::device> device_;
  std::unique_ptr<gpu::effect> effect_;
  test::white_effect_material flat_;
  scene_view view_;
  game_options options_;
};

TEST_F(WidgetGl, EachWidgetIsDrawnInsideItsBox) {
  window_container& p = panel(0.1f, 0.1f, 0.8f, 0.55f);
  place(p, std::make_unique<text_button>(), 0.05f, 0.05f, 0.2f, 0.1f, red, slot_up);
  place(p, std::make_unique<slider>(), 0.35f, 0.05f, 0.4f, 0.05f, green);
  place(p, std::make_unique<widget>(), 0.1f, 0.3f, 0.2f, 0.2f, blue);
  // A box 0.2 x 0.1 onto a yellow block 0.2 high, scrolled to its top: the
  // block's lower half lies below the box and must not show.
  auto* sc = p.add(std::make_unique<scrollable_container>());
  sc->set_position({0.45f, 0.3f});
  auto* block = sc->content->add(std::make_unique<widget>());
  sc->set_view_size({0.2f, 0.1f});
  block->set_size({0.2f, 0.2f});
  block->set_mesh_slot(slot_background, box(0.2f, 0.2f, yellow));
  sc->update_layout();
  sc->update(0.0f);

  const std::vector<std::uint32_t> pixels = draw();
  EXPECT_TRUE(shows(at(pixels, 0.05f, 0.05f), background)) << std::hex << at(pixels, 0.05f, 0.05f);
  EXPECT_TRUE(shows(at(pixels, 0.12f, 0.6f), grey)) << std::hex << at(pixels, 0.12f, 0.6f);
  EXPECT_TRUE(shows(at(pixels, 0.25f, 0.2f), red)) << std::hex << at(pixels, 0.25f, 0.2f);
  EXPECT_TRUE(shows(at(pixels, 0.65f, 0.17f), green)) << std::hex << at(pixels, 0.65f, 0.17f);
  EXPECT_TRUE(shows(at(pixels, 0.3f, 0.5f), blue)) << std::hex << at(pixels, 0.3f, 0.5f);
  EXPECT_TRUE(shows(at(pixels, 0.65f, 0.45f), yellow)) << std::hex << at(pixels, 0.65f, 0.45f);
  // Just outside each box the panel shows.
  EXPECT_TRUE(shows(at(pixels, 0.25f, 0.27f), grey)) << std::hex << at(pixels, 0.25f, 0.27f);
  EXPECT_TRUE(shows(at(pixels, 0.65f, 0.23f), grey)) << std::hex << at(pixels, 0.65f, 0.23f);
  // The yellow block's lower half, scrolled below the box, is cut off.
  EXPECT_TRUE(shows(at(pixels, 0.65f, 0.35f), grey)) << std::hex << at(pixels, 0.65f, 0.35f);
}

// A 3D view widget draws its scene first and its own meshes over it: a
// yellow block the widget carries shows over the scene's blue ground, the
// rest of the widget's area shows the scene, the panel around it its grey.
TEST_F(WidgetGl, AViewWidgetsOwnMeshesLieOverItsScene) {
  window_container& p = panel(0.1f, 0.1f, 0.8f, 0.55f);
  scene_preview preview;
  preview.create(-10.0f, 10.0f, 1, 1.0f, 1.0f, 0.1f, 10.0f);
  preview.clear_colour = blue;
  auto* view = p.add(std::make_unique<mesh_view_widget>());
  view->set_position({0.1f, 0.1f});
  view->set_size({0.6f, 0.4f});
  view->set_mesh_slot(slot_background, box(0.2f, 0.1f, yellow));
  int scenes = 0;
  view->draw_scene = [&](const mesh_view_widget& area) {
    ++scenes;
    return preview.queue(area, width, height, true);
  };

  const std::vector<std::uint32_t> pixels = draw();
  EXPECT_EQ(scenes, 1);
  EXPECT_TRUE(shows(at(pixels, 0.3f, 0.25f), yellow)) << std::hex << at(pixels, 0.3f, 0.25f);
  EXPECT_TRUE(shows(at(pixels, 0.6f, 0.5f), blue)) << std::hex << at(pixels, 0.6f, 0.5f);
  EXPECT_TRUE(shows(at(pixels, 0.15f, 0.15f), grey)) << std::hex << at(pixels, 0.15f, 0.15f);
  EXPECT_TRUE(shows(at(pixels, 0.85f, 0.5f), grey)) << std::hex << at(pixels, 0.85f, 0.5f);
}

// What the kinds draw follows their values: the slider's handle stands on
// its value's point, the scroll bar's handle covers its share from its start,
// the progress bar's fill grows from the bar's start, and a hovered button
// shows its hover look in place of its up look.
TEST_F(WidgetGl, HandlesFillsAndLooksAreDrawnWhereTheirValuesPutThem) {
  window_container& p = panel(0.0f, 0.0f, 1.0f, 0.75f);

  // Slider 0.8 long at x 0.1, handle 0.05 each side of its centre, value
  // 0.75: the centre is 0.75 x (0.8 - 0.1) + 0.05 = 0.575 from the start,
  // x 0.675 on the screen; the handle spans 0.625 to 0.725.
  auto* s = place(p, std::make_unique<slider>(), 0.1f, 0.5f, 0.8f, 0.1f, green);
  s->handle_size = 0.05f;
  auto handle = std::make_unique<mesh>();
  add_rect_quad(*handle, vec3(-0.05f, 0.0f, 0.0f), 0.1f, 0.1f, red);
  handle->set_material(&flat_.mat);
  handle->set_shader_class(1);
  s->set_mesh_slot(slot_up, std::move(handle));
  s->set_float_value(0.75f);

  // Vertical scroll bar 0.4 high at y 0.05 with a handle 0.1 long, value
  // 0.5: the handle starts 0.5 x (0.4 - 0.1) = 0.15 up, y 0.2 to 0.3.
  auto* bar = place(p, std::make_unique<scrollbar>(), 0.05f, 0.05f, 0.05f, 0.4f, green);
  bar->axis = 1;
  bar->set_mesh_slot(slot_up, box(0.05f, 0.1f, blue));
  bar->set_float_value(0.5f);

  // Progress bar 0.4 long at x 0.55 whose fill source is 0.4 long: with the
  // margin 0.008 / 0.4 = 0.02 and value 0.5 the fill is scaled by
  // 0.02 + 0.5 x 0.96 = 0.5, so it reaches x 0.55 + 0.2 = 0.75.
  auto* progress = place(p, std::make_unique<progress_bar>(), 0.55f, 0.05f, 0.4f, 0.1f, green);
  std::unique_ptr<mesh> fill = box(0.4f, 0.1f, blue);
  progress->fill_source = fill.get();
  progress->set_float_value(0.5f);

  // A hovered button draws its hover look (yellow), not its up look (red).
  auto* button = place(p, std::make_unique<text_button>(), 0.3f, 0.25f, 0.2f, 0.1f, red, slot_up);
  button->set_mesh_slot(slot_hover, box(0.2f, 0.1f, yellow));
  button->hovered = 1;

  const std::vector<std::uint32_t> pixels = draw();
  struct probe {
    float x, y;
    std::uint32_t colour;
  };
  const probe probes[] = {
      {0.64f, 0.55f, red},     {0.71f, 0.55f, red},     {0.60f, 0.55f, green},  {0.75f, 0.55f, green},
      {0.25f, 0.55f, green},   {0.075f, 0.21f, blue},   {0.075f, 0.29f, blue},  {0.075f, 0.17f, green},
      {0.075f, 0.33f, green},  {0.56f, 0.1f, blue},     {0.74f, 0.1f, blue},    {0.77f, 0.1f, green},
      {0.9f, 0.1f, green},     {0.4f, 0.3f, yellow},
  };
  for (const probe& q : probes)
    EXPECT_TRUE(shows(at(pixels, q.x, q.y), q.colour)) << q.x << ", " << q.y << ": " << std::hex << at(pixels, q.x, q.y);
  g_ui_manager.clear();
}

// A scroll area's content is drawn through a view of its own after the
// interface's: what lies over everything (the tooltip, the overlay of an
// inventory slot's details) must still cover it.
TEST_F(WidgetGl, TheTooltipLiesOverAScrollAreasContent) {
  window_container& p = panel(0.0f, 0.0f, 1.0f, 0.75f);
  auto* sc = p.add(std::make_unique<scrollable_container>());
  sc->set_position({0.4f, 0.3f});
  auto* block = sc->content->add(std::make_unique<widget>());
  sc->set_view_size({0.2f, 0.2f});
  block->set_size({0.2f, 0.2f});
  block->set_mesh_slot(slot_background, box(0.2f, 0.2f, yellow));
  sc->update_layout();
  sc->update(0.0f);
  // The tooltip covers the area's left half.
  auto tip = std::make_unique<mesh>();
  add_rect_quad(*tip, vec3(0.35f, 0.25f, 0.0f), 0.15f, 0.3f, blue);
  tip->set_material(&flat_.mat);
  tip->set_shader_class(1);
  g_ui_manager.set_tooltip_mesh(std::move(tip));

  const std::vector<std::uint32_t> pixels = draw();
  g_ui_manager.set_tooltip_mesh(nullptr);
  EXPECT_TRUE(shows(at(pixels, 0.45f, 0.4f), blue)) << std::hex << at(pixels, 0.45f, 0.4f);
  EXPECT_TRUE(shows(at(pixels, 0.55f, 0.4f), yellow)) << std::hex << at(pixels, 0.55f, 0.4f);
}

}  // namespace
}  // namespace hm
