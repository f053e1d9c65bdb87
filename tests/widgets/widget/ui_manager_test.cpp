// The UI manager: mouse records turned into widget events, the edge push,
// the root stack and the capture, the overlay box's placement and lines, the
// message log's fading and the UTF-8 decoding the widgets count with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/input_state.h"
#include "engine/core/timer.h"
#include "engine/resource/material.h"
#include "render/view/message_log.h"
#include "render/view/scene_view.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "platform/input/key_codes.h"
#include "platform/window/window.h"
#include "support/resources.h"

namespace hm {
namespace {

// A root that writes down every event it is handed.
class event_recorder : public widget {
 public:
  explicit event_recorder(std::vector<std::uint32_t>& log) : log_(log) {}
  bool handle_event(std::uint32_t bits) override {
    if (bits != ui_event::hover) log_.push_back(bits);
    return widget::handle_event(bits);
  }

 private:
  std::vector<std::uint32_t>& log_;
};

class UiManager : public test::ui_test {
 protected:
  std::vector<std::uint32_t> events;
  void push_recorder() { g_ui_manager.push_root_widget(std::make_unique<event_recorder>(events)); }
};

TEST_F(UiManager, ButtonRecordsBecomePressesDoublePressesAndReleases) {
  push_recorder();
  step(0.5f, 0.3f, {button(0, true), button(0, false), button(0, true), button(0, false)});
  EXPECT_EQ(events, (std::vector<std::uint32_t>{ui_event::press, ui_event::release, ui_event::press,
                                                ui_event::double_press, ui_event::release}));
  events.clear();
  // The right and middle buttons have bits and timers of their own.
  step(0.5f, 0.3f, {button(1, true), button(1, false), button(2, true), button(2, false), button(1, true)});
  EXPECT_EQ(events, (std::vector<std::uint32_t>{ui_event::right_press, ui_event::right_release, ui_event::middle_press,
                                                ui_event::middle_release, ui_event::right_press,
                                                ui_event::right_double_press}));
  events.clear();
  // 0.4 s after the last press is no longer a double press.
  advance_clock(clock_real_time, 0.4f);
  step(0.5f, 0.3f, {button(0, true)});
  EXPECT_EQ(events, (std::vector<std::uint32_t>{ui_event::press}));
}

// Two clicks of the left button between two frames, from the window's own
// mouse: the interface hears both, with the second a double press, in one
// frame; the input state reads them as two presses with up between.
TEST_F(UiManager, TwoClicksBetweenTwoFramesAreBothHeard) {
  push_recorder();
  platform::null_window window;
  connect_window_input(window);
  input_state& state = g_input_state;
  auto pump = [&] {
    platform::window_event e;
    while (window.poll_event(e)) {
    }
    advance_clock(clock_real_time, 0.066f);
    state.update(0.066f);
  };
  auto click = [&](int button) {
    for (const auto kind : {platform::window_event_kind::mouse_button_down, platform::window_event_kind::mouse_button_up}) {
      platform::window_event e;
      e.kind = kind;
      e.button = button;
      window.push_event(e);
    }
  };
  pump();
  click(0);
  click(0);
  click(1);
  pump();
  step(0.5f, 0.3f, mouse_records_from_input(state));
  EXPECT_EQ(events, (std::vector<std::uint32_t>{ui_event::press, ui_event::release, ui_event::press,
                                                ui_event::double_press, ui_event::release, ui_event::right_press,
                                                ui_event::right_release}));
  // Read once: the next frame hears nothing more.
  events.clear();
  std::vector<bool> left_clicked{state.is_key_clicked(platform::key::mouse_left)};
  pump();
  step(0.5f, 0.3f, mouse_records_from_input(state));
  EXPECT_TRUE(events.empty());
  for (int i = 0; i < 3; ++i) {
    left_clicked.push_back(state.is_key_clicked(platform::key::mouse_left));
    pump();
  }
  EXPECT_EQ(left_clicked, (std::vector<bool>{true, false, true, false}));
  window.set_input_listener(nullptr);
  state = input_state{};
}

TEST_F(UiManager, MovementIsSentAsOneHoverBeforeEachButtonAndAtTheEnd) {
  int hovers = 0;
  class hover_counter : public widget {
   public:
    explicit hover_counter(int& n) : n_(n) {}
    bool handle_event(std::uint32_t bits) override {
      if (bits == ui_event::hover) ++n_;
      return false;
    }
    int& n_;
  };
  g_ui_manager.push_root_widget(std::make_unique<hover_counter>(hovers));
  step(0.5f, 0.3f, {move_x(3), move_x(2), {mouse_record::kind::wheel, 120, 0, false}, button(0, true), move_x(1)});
  // The frame's own hover, the flush before the button, the rest at the end.
  EXPECT_EQ(hovers, 3);
  EXPECT_EQ(g_ui_manager.wheel, 120);
}

TEST_F(UiManager, AWindowChangeStopsTheRecordWalk) {
  // A root whose press clears the manager (as a window switch does) and
  // pushes a new window.
  class switcher : public widget {
   public:
    explicit switcher(std::vector<std::uint32_t>& log) : log_(log) {}
    bool handle_event(std::uint32_t bits) override {
      if (bits == ui_event::press) {
        std::vector<std::uint32_t>& log = log_;
        g_ui_manager.clear();  // deletes this widget
        g_ui_manager.redraw = 1;
        g_ui_manager.push_root_widget(std::make_unique<event_recorder>(log));
        return true;
      }
      return false;
    }
    std::vector<std::uint32_t>& log_;
  };
  g_ui_manager.push_root_widget(std::make_unique<switcher>(events));
  step(0.5f, 0.3f, {button(0, true), button(0, false), button(1, true)});
  // The new window saw none of the old frame's records.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(g_ui_manager.roots.size(), 1u);
}

TEST_F(UiManager, MouseToUiSpaceAndTheEdgePush) {
  step(0.25f, 0.6f);
  EXPECT_NEAR(g_ui_manager.mouse_position.x, 0.25f, 1e-6f);
  EXPECT_NEAR(g_ui_manager.mouse_position.y, 0.6f, 1e-6f);
  EXPECT_EQ(g_ui_manager.cursor[0], 250);

  auto frame = [](float x, float y, float move_x, float move_y) {
    mouse_input in;
    in.client_width = 1000;
    in.client_height = 750;
    in.cursor_x = static_cast<std::int32_t>(x * 1000.0f);
    in.cursor_y = static_cast<std::int32_t>((1.0f - y / 0.75f) * 750.0f);
    in.move_x = move_x;
    in.move_y = move_y;
    g_ui_manager.process_input(0.016f, in);
  };
  frame(0.0f, 0.3f, -3.0f, 0.0f);  // the push is judged at the previous position (0.25)
  EXPECT_EQ(g_ui_manager.edge_push.x, 0.0f);
  frame(0.0f, 0.3f, -3.0f, 0.0f);
  EXPECT_EQ(g_ui_manager.edge_push.x, -3.0f);
  frame(0.0f, 0.3f, -2.0f, 0.0f);
  EXPECT_EQ(g_ui_manager.edge_push.x, -2.0f);
  EXPECT_EQ(g_ui_manager.accumulated_edge_push.x, -5.0f);
  // Moving away from the edge: no push; the total stays while still at the edge.
  frame(0.5f, 0.3f, 4.0f, 0.0f);
  EXPECT_EQ(g_ui_manager.edge_push.x, 0.0f);
  EXPECT_EQ(g_ui_manager.accumulated_edge_push.x, -5.0f);
  frame(0.5f, 0.3f, 0.0f, 0.0f);
  EXPECT_EQ(g_ui_manager.accumulated_edge_push.x, 0.0f);
  // At the top, moving up the screen (rows falling) pushes upwards.
  frame(0.5f, 0.745f, 0.0f, 0.0f);
  frame(0.5f, 0.745f, 0.0f, -4.0f);
  EXPECT_EQ(g_ui_manager.edge_push.y, 4.0f);
}

TEST_F(UiManager, PoppingARootWithTheCaptureInsideLetsItGo) {
  auto root = std::make_unique<window_container>();
  root->set_size({1.0f, 0.75f});
  auto* s = root->add(std::make_unique<slider>());
  s->set_size({0.5f, 0.04f});
  s->handle_size = 0.05f;
  s->set_float_value(0.5f);  // the handle's centre at x 0.25
  g_ui_manager.push_root_widget(std::make_unique<window_container>());
  g_ui_manager.push_root_widget(std::move(root));
  mouse_at(0.25f, 0.02f);
  g_ui_manager.dispatch_event(ui_event::press);
  ASSERT_EQ(g_ui_manager.capturing_widget, s);
  g_ui_manager.pop_root_widget();
  EXPECT_EQ(g_ui_manager.capturing_widget, nullptr);
  EXPECT_EQ(g_ui_manager.roots.size(), 1u);
  EXPECT_EQ(g_ui_manager.redraw, 1);
  // The next frame goes to the root below, without a dangling capture.
  step(0.5f, 0.3f, {button(0, true)});

  // Popping an empty stack, or dispatching to one, does nothing.
  g_ui_manager.pop_root_widget();
  g_ui_manager.pop_root_widget();
  EXPECT_TRUE(g_ui_manager.roots.empty());
  g_ui_manager.dispatch_event(ui_event::press);
}

TEST_F(UiManager, TheTopRootHearsItIsClosingBeforeItGoes) {
  push_recorder();
  g_ui_manager.close_top_root = 1;
  step(0.5f, 0.3f);
  EXPECT_EQ(events, (std::vector<std::uint32_t>{ui_event::closing}));
  EXPECT_TRUE(g_ui_manager.roots.empty());
  EXPECT_EQ(g_ui_manager.close_top_root, 0);
}

TEST_F(UiManager, ClearLeavesNoRootsNoCaptureAndNoOverlayLines) {
  push_recorder();
  g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFFFFFFFFu, false);
  g_ui_manager.capturing_widget = g_ui_manager.top_root();
  g_ui_manager.close_top_root = 1;
  g_ui_manager.clear();
  EXPECT_TRUE(g_ui_manager.roots.empty());
  EXPECT_EQ(g_ui_manager.capturing_widget, nullptr);
  EXPECT_EQ(g_ui_manager.overlay_count, 0);
  EXPECT_TRUE(g_ui_manager.overlay_texts[0].empty());
  EXPECT_EQ(g_ui_manager.overlay_mesh, nullptr);
  EXPECT_EQ(g_ui_manager.overlay_colour, 0xFF101010u);
  EXPECT_EQ(g_ui_manager.close_top_root, 0);
}

TEST_F(UiManager, OverlayBoxIsKeptOnScreen) {
  struct row {
    const char* name;
    float x0, y0, x1, y1;  // the overlay mesh's box
    ui_vec2 requested;
    ui_vec2 expected;
    float scale;
  };
  const row rows[] = {
      // 0.99 is first clamped to 0.95, then pulled left to a right edge of 0.989.
      {"right edge", 0.0f, -0.1f, 0.2f, 0.0f, {0.99f, 0.5f}, {0.789f, 0.5f}, 1.0f},
      {"left edge", -0.1f, -0.1f, 0.1f, 0.0f, {0.0f, 0.5f}, {0.111f, 0.5f}, 1.0f},
      {"top", 0.0f, 0.0f, 0.1f, 0.1f, {0.5f, 0.7f}, {0.5f, 0.639f}, 1.0f},
      {"bottom", 0.0f, -0.1f, 0.1f, 0.0f, {0.5f, 0.05f}, {0.5f, 0.111f}, 1.0f},
      // 0.9 high: scaled to 0.728 / 0.9, the bottom on 0.011.
      {"too tall", 0.0f, -0.9f, 0.1f, 0.0f, {0.5f, 0.5f}, {0.5f, 0.011f + 0.728f}, 0.728f / 0.9f},
  };
  for (const row& r : rows) {
    g_ui_manager.reset_overlay_texts(quad(r.x0, r.y0, r.x1, r.y1), true);
    g_ui_manager.set_overlay_position(r.requested);
    EXPECT_NEAR(g_ui_manager.overlay_position.x, r.expected.x, 1e-6f) << r.name;
    EXPECT_NEAR(g_ui_manager.overlay_position.y, r.expected.y, 1e-6f) << r.name;
    EXPECT_NEAR(g_ui_manager.overlay_scale, r.scale, 1e-6f) << r.name;
  }
  EXPECT_NEAR(g_ui_manager.overlay_position.y + g_ui_manager.overlay_scale * -0.9f, 0.011f, 1e-6f);
}

TEST_F(UiManager, OverlayHoldsEightyLinesAndDrawsThemOverTheirBox) {
  for (int i = 0; i < 80; ++i)
    EXPECT_TRUE(g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFF00FF00u, i % 2 == 0));
  EXPECT_FALSE(g_ui_manager.add_overlay_text_line(ruv_string("dropped"), 0.02f, 0xFF00FF00u, false));
  EXPECT_EQ(g_ui_manager.overlay_count, 80);
  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  // Lines go downwards, each in its own colour.
  EXPECT_NEAR(g_ui_manager.next_line_y, -80 * 0.02f, 1e-4f);
  for (const mesh_vertex& v : g_ui_manager.overlay_mesh->get_vertices()) EXPECT_EQ(v.color, 0xFF00FF00u);
  // The box fits on screen: 1.6 high, scaled down.
  EXPECT_LT(g_ui_manager.overlay_scale, 1.0f);

  // The overlay lies in the view over the interface's and the scroll areas'.
  render_view view;
  g_ui_manager.draw(view);
  const render_view& top = g_ui_manager.top_view;
  ASSERT_GE(top.render_list.size(), 2u);
  EXPECT_EQ(top.render_list[0].m, g_ui_manager.overlay_box_mesh.get());
  EXPECT_EQ(top.render_list[1].m, g_ui_manager.overlay_mesh.get());

  // Built again from the stored lines, the overlay is the same.
  const std::size_t faces = g_ui_manager.overlay_mesh->get_faces().size();
  g_ui_manager.rebuild_overlay();
  EXPECT_EQ(g_ui_manager.overlay_count, 80);
  EXPECT_EQ(g_ui_manager.overlay_mesh->get_faces().size(), faces);
}

// The box: the matte quad over origin..origin + size in the overlay's colour,
// and each corner piece 0.003 outside its corner, reaching inwards by its own
// extent, in white. The pieces' meshes start off their own origin and are
// coloured otherwise, so neither may be taken for granted.
TEST_F(UiManager, OverlayBoxPlacesItsMatteAndItsFourCornerPieces) {
  for (const char* name : {"tooltip_corner_top_left", "tooltip_corner_top_right", "tooltip_corner_bottom_right",
                           "tooltip_corner_bottom_left"}) {
    std::unique_ptr<mesh> piece = quad(0.001f, 0.002f, 0.011f, 0.022f, 0xFF804020u);
    piece->name = name;
    piece->color = 0xFF123456u;
    test::adopt_resource(resources, std::move(piece));
  }
  g_ui_manager.overlay_colour = 0xFF200000u;
  g_ui_manager.set_overlay_box({0.2f, 0.3f}, {0.4f, 0.1f});

  ASSERT_NE(g_ui_manager.overlay_box_mesh, nullptr);
  const mesh& box = *g_ui_manager.overlay_box_mesh;
  ASSERT_NE(box.mat, nullptr);
  EXPECT_EQ(box.mat->name, "matte");
  ASSERT_EQ(box.get_points().size(), 4u);
  const_cast<mesh&>(box).compute_bounding_box();
  EXPECT_NEAR(box.bbox.min.x, 0.2f, 1e-6f);
  EXPECT_NEAR(box.bbox.min.y, 0.3f, 1e-6f);
  EXPECT_NEAR(box.bbox.max.x, 0.6f, 1e-6f);
  EXPECT_NEAR(box.bbox.max.y, 0.4f, 1e-6f);
  for (const mesh_vertex& v : box.get_vertices()) EXPECT_EQ(v.color, 0xFF200000u);

  struct expected {
    const char* corner;
    float x0, y0, x1, y1;
  };
  const expected pieces[4] = {
      {"top left", 0.197f, 0.383f, 0.207f, 0.403f},
      {"top right", 0.593f, 0.383f, 0.603f, 0.403f},
      {"bottom right", 0.593f, 0.297f, 0.603f, 0.317f},
      {"bottom left", 0.197f, 0.297f, 0.207f, 0.317f},
  };
  for (std::size_t k = 0; k < 4; ++k) {
    const expected& e = pieces[k];
    ASSERT_NE(g_ui_manager.overlay_corners[k], nullptr) << e.corner;
    const mesh& m = *g_ui_manager.overlay_corners[k];
    EXPECT_NEAR(m.bbox.min.x, e.x0, 1e-6f) << e.corner;
    EXPECT_NEAR(m.bbox.min.y, e.y0, 1e-6f) << e.corner;
    EXPECT_NEAR(m.bbox.max.x, e.x1, 1e-6f) << e.corner;
    EXPECT_NEAR(m.bbox.max.y, e.y1, 1e-6f) << e.corner;
    EXPECT_EQ(m.color, 0xFFFFFFFFu) << e.corner;
  }

  // Drawn with the lines; a reset takes them away with the box.
  ASSERT_TRUE(g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFF00FF00u, false));
  render_view view;
  g_ui_manager.draw(view);
  int corners_drawn = 0;
  for (const render_list_entry& e : g_ui_manager.top_view.render_list)
    for (const auto& c : g_ui_manager.overlay_corners) corners_drawn += (c && e.m == c.get()) ? 1 : 0;
  EXPECT_EQ(corners_drawn, 4);
  g_ui_manager.reset_overlay_texts(nullptr, true);
  for (const auto& c : g_ui_manager.overlay_corners) EXPECT_EQ(c, nullptr);
}

// After each line the overlay's top moves towards its box's top B. A centred
// line's top jumps to B. Otherwise d = top - B and the velocity gains d; when
// the velocity is then at least -0.5 x top the top becomes B, else the
// velocity loses 0.525 x d and the top is -2.1 x velocity. A top at or above
// B stays. The rows start their tops at distances from B (the one-line box's
// top, within a line of 0), so the expected values follow by hand.
TEST_F(UiManager, OverlayTopScrollsTowardsItsBoxsTop) {
  // B from one line, measured once: every row adds the same line.
  ASSERT_TRUE(g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFFFFFFFFu, false));
  const float b = g_ui_manager.overlay_box_top;
  ASSERT_LT(std::abs(b), 0.03f);
  struct row {
    const char* name;
    float top, velocity;  // before the line, the top relative to B
    bool snap;
    float expected_top, expected_velocity;  // the top relative to B unless absolute
    bool absolute_top;
  };
  const row rows[] = {
      {"centred line jumps", -0.5f, -0.03f, true, 0.0f, -0.03f, false},
      // d = -0.2, v = 0.5 - 0.2 = 0.3 >= -0.5 x (B - 0.2) = 0.1 - 0.5 B.
      {"velocity caught up", -0.2f, 0.5f, false, 0.0f, 0.3f, false},
      // d = -0.1, v = -0.13 < 0.05 - 0.5 B; v = -0.13 + 0.0525 = -0.0775;
      // top = -2.1 x -0.0775 = 0.16275.
      {"still closing in", -0.1f, -0.03f, false, 0.16275f, -0.0775f, true},
      {"already above", 0.5f, 0.1f, false, 0.5f, 0.1f, false},
  };
  for (const row& r : rows) {
    g_ui_manager.reset_overlay_texts(nullptr, true);
    EXPECT_EQ(g_ui_manager.overlay_top, 0.0f) << r.name;
    EXPECT_EQ(g_ui_manager.overlay_scroll_velocity, -0.03f) << r.name;
    g_ui_manager.overlay_top = b + r.top;
    g_ui_manager.overlay_scroll_velocity = r.velocity;
    ASSERT_TRUE(g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFFFFFFFFu, r.snap)) << r.name;
    ASSERT_NEAR(g_ui_manager.overlay_box_top, b, 1e-6f) << r.name;
    const float top = r.absolute_top ? r.expected_top : b + r.expected_top;
    EXPECT_NEAR(g_ui_manager.overlay_top, top, 1e-5f) << r.name;
    EXPECT_NEAR(g_ui_manager.overlay_scroll_velocity, r.expected_velocity, 1e-5f) << r.name;
  }
}

TEST_F(UiManager, TheTooltipIsDrawnAfterTheOverlayAndTheLog) {
  ASSERT_TRUE(g_ui_manager.add_overlay_text_line(ruv_string("ab"), 0.02f, 0xFF00FF00u, false));
  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  g_ui_manager.set_tooltip_mesh(g_ui_manager.overlay_mesh->create_copy());
  const mesh* tooltip = g_ui_manager.tooltip_mesh.get();
  render_view view;
  g_ui_manager.draw(view);
  const render_view& top = g_ui_manager.top_view;
  ASSERT_FALSE(top.render_list.empty());
  EXPECT_EQ(top.render_list.back().m, tooltip);
  bool overlay_before = false;
  for (const render_list_entry& e : top.render_list) overlay_before = overlay_before || e.m == g_ui_manager.overlay_mesh.get();
  EXPECT_TRUE(overlay_before);
  g_ui_manager.set_tooltip_mesh(nullptr);
}

TEST_F(UiManager, MessageLogFadesOverTenSeconds) {
  struct row {
    float age;
    std::uint32_t alpha;
    std::uint32_t grey;
  };
  const row rows[] = {{0.0f, 254, 0}, {5.0f, 128, 84}, {9.9f, 2, 168}, {10.0f, 0, 170}};
  for (const row& r : rows) {
    const message_fade f = message_log_fade(r.age);
    EXPECT_EQ(f.alpha, r.alpha) << r.age;
    EXPECT_EQ(f.grey, r.grey) << r.age;
  }

  message_log& log = g_ui_manager.messages;
  log.font = &font;
  log.resources = &resources;
  add_message_line(log, ruv_string("ab"), 0xFF123456u);
  age_message_log(log, 9.9f);
  test::ui_recording_view view;
  EXPECT_EQ(g_ui_manager.draw_message_log(view, 3.0f), 2);
  // The band goes first, then the opaque grey copy, then the line in its own
  // colour over both: drawn the other way round the copy would hide the
  // line's colour.
  ASSERT_EQ(view.queued.size(), 3u);
  const std::size_t slot = static_cast<std::size_t>(log.log_slot);
  EXPECT_EQ(view.queued[0].m, &g_ui_manager.log_band_meshes[slot]);
  EXPECT_EQ(view.queued[1].colour, 0xFFA8A8A8u);
  EXPECT_EQ(view.queued[1].m, &log.log_background_meshes[slot]);
  EXPECT_EQ(view.queued[2].colour, 0x02123456u);
  EXPECT_EQ(view.queued[2].m, &log.log_text_meshes[slot]);
  EXPECT_FLOAT_EQ(view.queued[2].origin.x, 0.002f);
  EXPECT_FLOAT_EQ(view.queued[2].origin.y, 0.2f + log.log_line_height[slot]);
  EXPECT_EQ(view.queued[2].origin.z, 3.0f);
  // The copy is the line's shadow, a little down and right.
  EXPECT_FLOAT_EQ(view.queued[1].origin.x, view.queued[2].origin.x + message_log_shadow_offset.x);
  EXPECT_FLOAT_EQ(view.queued[1].origin.y, view.queued[2].origin.y + message_log_shadow_offset.y);
  // The band is black, blended, 0xE0 strong however far its line has faded,
  // and reaches 0.006 beside and 0.002 above and below the line's letters,
  // behind them.
  const mesh& band = g_ui_manager.log_band_meshes[slot];
  EXPECT_EQ(std::string(band.material_name.view()), "matte");
  EXPECT_EQ(band.force_blend, 1);
  const ui_manager::drawn_log_line drawn = g_ui_manager.message_log_lines(3.0f).front();
  ASSERT_EQ(band.vertices.size(), 4u);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const mesh_vertex& v : band.vertices) {
    EXPECT_EQ(v.color, 0xE0000000u);
    const vec3 p = band.get_points()[static_cast<std::size_t>(v.point)].position;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    EXPECT_LT(p.z, 3.0f);
  }
  EXPECT_NEAR(x0, drawn.x0 - 0.006f, 1e-5f);
  EXPECT_NEAR(x1, drawn.x1 + 0.006f, 1e-5f);
  EXPECT_NEAR(y0, drawn.y0 - 0.002f, 1e-5f);
  EXPECT_NEAR(y1, drawn.y1 + 0.002f, 1e-5f);

  age_message_log(log, 0.2f);
  test::ui_recording_view later;
  EXPECT_EQ(g_ui_manager.draw_message_log(later, 3.0f), 0);
  log.font = nullptr;
  log.resources = nullptr;
}

TEST_F(UiManager, MessageLogReadsFromTheTopInTheOrderTheLinesCame) {
  message_log& log = g_ui_manager.messages;
  log.font = &font;
  log.resources = &resources;
  add_message_line(log, ruv_string("ab"), 0xFF000001u);
  // 81 characters with a space at 40: two lines, the first half added first.
  add_message_line(log, ruv_string(std::string(40, 'c') + " " + std::string(40, 'd')), 0xFF000002u);
  test::ui_recording_view view;
  ASSERT_EQ(g_ui_manager.draw_message_log(view, 0.0f), 6);
  // Lines are queued from the baseline up, each after its band and its
  // background copy: the split line's second half, its first half, then the
  // oldest line on top.
  const std::size_t second = 2, first = 5, oldest = 8;
  EXPECT_EQ(view.queued[oldest].colour & 0xFFu, 1u);
  EXPECT_EQ(view.queued[first].m, &log.log_text_meshes[static_cast<std::size_t>((log.log_slot + 1) % 32)]);
  EXPECT_EQ(view.queued[second].m, &log.log_text_meshes[static_cast<std::size_t>(log.log_slot)]);
  EXPECT_GT(view.queued[first].origin.y, view.queued[second].origin.y);
  EXPECT_GT(view.queued[oldest].origin.y, view.queued[first].origin.y);
  log.font = nullptr;
  log.resources = nullptr;
}

TEST_F(UiManager, AShrunkLogLineKeepsToItsOwnRow) {
  message_log& log = g_ui_manager.messages;
  log.font = &font;
  log.resources = &resources;
  add_message_line(log, ruv_string("a"), 0xFF000001u);         // older: fits
  add_message_line(log, ruv_string("abcdefgh"), 0xFF000002u);  // newer: shrunk
  const mesh& narrow = log.log_text_meshes[static_cast<std::size_t>((log.log_slot + 1) % 32)];
  const mesh& wide = log.log_text_meshes[static_cast<std::size_t>(log.log_slot)];
  float wide_right = 0.0f, narrow_right = 0.0f;
  for (const mesh_point& p : wide.get_points()) wide_right = std::max(wide_right, p.position.x);
  for (const mesh_point& p : narrow.get_points()) narrow_right = std::max(narrow_right, p.position.x);
  ASSERT_GT(wide_right, narrow_right);
  // A word wider than the column cannot wrap: it is drawn smaller.
  g_ui_manager.set_message_log_width((wide_right + narrow_right) * 0.5f);
  test::ui_recording_view view;
  ASSERT_EQ(g_ui_manager.draw_message_log(view, 0.0f), 4);
  // The drawn boxes of the two lines: the older line, above, keeps clear of
  // the shrunk newer one on the baseline.
  auto drawn_y = [&](const test::queued_mesh& q, bool highest) {
    float v = highest ? -1e9f : 1e9f;
    for (const mesh_point& p : q.m->get_points()) {
      const float y = q.origin.y + p.position.y * q.m->world_frame.rot.f.y;
      v = highest ? std::max(v, y) : std::min(v, y);
    }
    return v;
  };
  EXPECT_GE(drawn_y(view.queued[5], false), drawn_y(view.queued[2], true) - 1e-6f);
  g_ui_manager.set_message_log_width(0.0f);
  log.font = nullptr;
  log.resources = nullptr;
}

// A window that gives the log a corner under its own widgets sets the height
// no line rises past: the newest lines that fit are drawn, the older ones
// above are left out. With the test font a line's glyphs stand 0.03 below
// the top of its 0.021 row, and the rows keep twice the band's room (0.002)
// apart, so on the baseline 0.2 the lines' tops are 0.191, 0.216 and 0.241.
TEST_F(UiManager, TheLogStopsUnderTheTopAWindowGivesIt) {
  message_log& log = g_ui_manager.messages;
  log.font = &font;
  log.resources = &resources;
  for (const char* line : {"a", "b", "c"}) add_message_line(log, ruv_string(line), 0xFFFFFFFFu);
  struct row {
    float top;
    int lines;
  };
  for (const row& r : {row{0.0f, 3}, row{0.25f, 3}, row{0.22f, 2}, row{0.2f, 1}, row{0.19f, 0}}) {
    g_ui_manager.message_log_top = r.top;
    const std::vector<ui_manager::drawn_log_line> lines = g_ui_manager.message_log_lines();
    ASSERT_EQ(static_cast<int>(lines.size()), r.lines) << r.top;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Newest first, from the baseline up.
      EXPECT_EQ(lines[i].slot, (log.log_slot + static_cast<int>(i)) % message_log_slots);
      EXPECT_NEAR(lines[i].y1, 0.191f + 0.025f * static_cast<float>(i), 1e-5) << r.top;
    }
    test::ui_recording_view view;
    EXPECT_EQ(g_ui_manager.draw_message_log(view, 0.0f), 2 * r.lines) << r.top;
  }
  // A new window lifts the limit.
  g_ui_manager.clear();
  EXPECT_EQ(g_ui_manager.message_log_top, 0.0f);
  log.font = nullptr;
  log.resources = nullptr;
}

// Each line's band reaches 0.002 round its letters; the rows keep apart by
// twice that, so no band lies across the letters of the line above or below
// (the tops 0.191, 0.216 and 0.241 of lines 0.021 tall). A box laid over the
// screen from 0.21 up would cut the second line in two and hide the third:
// both wait until it is gone; the log a box shows inside itself keeps all.
TEST_F(UiManager, LogLinesKeepTheirBandsApartAndWaitForABoxOverThem) {
  message_log& log = g_ui_manager.messages;
  log.font = &font;
  log.resources = &resources;
  for (const char* line : {"a", "b", "c"}) add_message_line(log, ruv_string(line), 0xFFFFFFFFu);
  std::vector<ui_manager::drawn_log_line> lines = g_ui_manager.message_log_lines();
  ASSERT_EQ(lines.size(), 3u);
  const float room = message_log_band_room.y;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].y1, 0.191f + 0.025f * static_cast<float>(i), 1e-5f);
    EXPECT_GE(lines[i].y0 - room, lines[i - 1].y1 + room - 1e-6f) << i;
  }
  auto screen = std::make_unique<container>();
  screen->set_size({1.0f, 0.75f});
  g_ui_manager.push_root_widget(std::move(screen));
  auto box = std::make_unique<container>();
  box->set_position({0.0f, 0.21f});
  box->set_size({1.0f, 0.3f});
  g_ui_manager.push_root_widget(std::move(box));
  lines = g_ui_manager.message_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].slot, log.log_slot);
  g_ui_manager.message_log_on_top = true;
  EXPECT_EQ(g_ui_manager.message_log_lines().size(), 3u);
  g_ui_manager.message_log_on_top = false;
  g_ui_manager.clear();
  log.font = nullptr;
  log.resources = nullptr;
}

TEST(DecodeUtf8, SkipsBytesThatBeginNothingAndStopsAtACutSequence) {
  struct row {
    std::string bytes;
    std::vector<std::int32_t> codes;
  };
  const row rows[] = {
      {"\x41\xC3\xA9\x80", {0x41, 0xE9}},
      {"\xF0\x9F\x98\x80z", {0x1F600, 'z'}},
      {"\xE2\x98\xBA", {0x263A}},
      {"\xC0\xC1\xF5\xFF" "a", {'a'}},
      {"a\xE2\x98", {'a'}},  // the lead byte announces more than is left
      {"", {}},
  };
  for (const row& r : rows) {
    std::int32_t out[8] = {};
    const int n = decode_utf8(r.bytes, out, 8);
    EXPECT_EQ(std::vector<std::int32_t>(out, out + n), r.codes);
  }
  std::int32_t two[2] = {};
  EXPECT_EQ(decode_utf8("abcdef", two, 2), 2);
  EXPECT_EQ(count_utf8(std::string(3000, 'a')), 2048);
}

// A scroll area draws its rows through a view of its own, queued after the
// interface's view; a box laid over the screen must come after those rows,
// or they print across it.
TEST_F(UiManager, ABoxLaidOverAScrollAreaIsDrawnAfterTheAreasRows) {
  g_ui_manager.screen_width = 1000;
  g_ui_manager.screen_height = 750;
  auto below = std::make_unique<window_container>();
  below->set_size({1.0f, 0.75f});
  auto area = std::make_unique<scrollable_container>();
  area->set_position({0.1f, 0.1f});
  auto row = std::make_unique<widget>();
  row->set_size({0.3f, 0.05f});
  row->set_mesh_slot(slot_background, quad(0.0f, 0.0f, 0.3f, 0.05f));
  area->content->add(std::move(row));
  area->set_view_size({0.3f, 0.3f});
  scrollable_container* rows = below->add(std::move(area));
  g_ui_manager.push_root_widget(std::move(below));
  auto box = std::make_unique<window_container>();
  box->set_position({0.05f, 0.05f});
  box->set_size({0.5f, 0.5f});
  box->set_mesh_slot(slot_background, quad(0.0f, 0.0f, 0.5f, 0.5f));
  const mesh* ground = box->get_mesh(slot_background);
  g_ui_manager.push_root_widget(std::move(box));

  view_renderer* kept = get_view_renderer();
  set_view_renderer(&g_scene_view);
  g_scene_view.queue.clear();
  render_view view;
  g_ui_manager.draw(view);
  set_view_renderer(kept);
  auto position = [](const render_view* v) {
    const auto& q = g_scene_view.queue;
    return std::find(q.begin(), q.end(), v) - q.begin();
  };
  const render_view* box_view = nullptr;
  for (const render_view* v : g_scene_view.queue)
    for (const render_list_entry& e : v->render_list)
      if (e.m == ground) box_view = v;
  ASSERT_NE(box_view, nullptr);
  ASSERT_FALSE(rows->view.render_list.empty());
  EXPECT_GT(position(box_view), position(&rows->view));
  for (render_view* v : g_scene_view.queue) v->queued = 0;
  g_scene_view.queue.clear();
}

TEST_F(UiManager, LargeMessageShowsAndHides) {
  g_ui_manager.set_message_text(ruv_string("ab"));
  EXPECT_TRUE(g_ui_manager.message_visible);
  EXPECT_FALSE(g_ui_manager.message_text.get_faces().empty());
  render_view view;
  g_ui_manager.draw(view);
  bool drawn = false;
  for (const render_list_entry& e : g_ui_manager.top_view.render_list) drawn = drawn || e.m == &g_ui_manager.message_text;
  EXPECT_TRUE(drawn);
  g_ui_manager.set_message_text(ruv_string());
  EXPECT_FALSE(g_ui_manager.message_visible);
}

}  // namespace
}  // namespace hm
