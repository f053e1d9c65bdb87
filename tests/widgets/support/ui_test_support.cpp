/*
 * The widget tests' shared fixture: a recording view that keeps one lazily made batch mesh, set-up
 * and tear-down that point the global UI manager at the fixture's own resources and font and then
 * take them back, quad looks built on the "default" material, a scroll-bar check that compares its
 * place, its looks' spans and how it is drawn, and an input step that turns a UI point into client
 * pixels.
 */
#include "widgets/support/ui_test_support.h"

#include <algorithm>
#include <cmath>

#include "engine/core/timer.h"
#include "engine/resource/material.h"
#include "render/support/test_font.h"
#include "render/view/mesh_building.h"
#include "render/view/message_log.h"
#include "widgets/widget/widget_kinds.h"
#include "support/resources.h"

namespace hm::test {

mesh& ui_recording_view::batch_mesh(material& m) {
  // The batch mesh is made from the first material asked for; every later call returns that same
  // mesh, whatever material it is given.
  if (!batch_) batch_ = make_batch_mesh(m);
  return *batch_;
}

const queued_mesh* ui_recording_view::find(const mesh* m) const {
  // When a mesh was queued more than once, the first entry is returned.
  for (const queued_mesh& q : queued)
    if (q.m == m) return &q;
  return nullptr;
}

void ui_test::SetUp() {
  reset_clocks();
  for (const char* name : {"default", "ui_font", "ui_font_background", "matte"}) {
    auto mat = std::make_unique<material>();
    mat->name = name;
    test::adopt_resource(resources, std::move(mat));
  }
  font = make_test_font();
  // The manager holds pointers into this fixture, so TearDown must null them before the fixture's
  // resources and font are destroyed.
  g_ui_manager.resources = &resources;
  g_ui_manager.default_font = &font;
  g_ui_manager.clear();
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.mouse_position = {};
  g_ui_manager.typed_character = -1;
  g_ui_manager.redraw = 0;
}

void ui_test::TearDown() {
  g_ui_manager.clear();
  g_ui_manager.release_meshes();
  g_ui_manager.resources = nullptr;
  g_ui_manager.default_font = nullptr;
}

std::unique_ptr<mesh> ui_test::quad(float x0, float y0, float x1, float y1, std::uint32_t colour) {
  auto m = std::make_unique<mesh>();
  add_rect_quad(*m, vec3(x0, y0, 0.0f), x1 - x0, y1 - y0, colour);
  m->material_name = "default";
  // The material comes from this fixture's resources, so quad only works after SetUp has
  // registered "default".
  m->set_material(resources.get_material(ruv_string("default")));
  return m;
}

void ui_test::register_look(const char* name, float w, float h) {
  std::unique_ptr<mesh> m = quad(0.0f, 0.0f, w, h);
  m->name = ruv_string(name);
  test::adopt_resource(resources, std::move(m));
}

void ui_test::expect_bar_in(const scrollbar& bar, widget& holder, ui_vec2 at, ui_vec2 size, float handle) {
  EXPECT_EQ(bar.parent, &holder);
  EXPECT_FALSE(bar.is_hidden());
  const ui_vec2 origin = holder.absolute_position;
  EXPECT_NEAR(bar.absolute_position.x - origin.x, at.x, 1e-5f);
  EXPECT_NEAR(bar.absolute_position.y - origin.y, at.y, 1e-5f);
  EXPECT_NEAR(bar.size.x, size.x, 1e-5f);
  EXPECT_NEAR(bar.size.y, size.y, 1e-5f);
  const mesh* track = bar.get_mesh(slot_background);
  const mesh* knob = bar.get_mesh(slot_up);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(knob, nullptr);
  const ui_vec2 track_span = mesh_span(*track);
  EXPECT_NEAR(track_span.x, size.x, 1e-5f);
  EXPECT_NEAR(track_span.y, size.y, 1e-5f);
  const ui_vec2 knob_span = mesh_span(*knob);
  EXPECT_NEAR(knob_span.x, size.x, 1e-5f);
  EXPECT_NEAR(knob_span.y, handle, 1e-4f);

  ui_recording_view view;
  float depth = 0.0f;
  // Renders across the whole interface area, 1 wide and 0.75 high.
  holder.render(view, depth, {0.0f, 0.0f}, {1.0f, 0.75f});
  int drawn = 0;
  // Counting every entry, rather than finding one, makes a track queued twice fail.
  for (const queued_mesh& q : view.queued) drawn += q.m == track;
  EXPECT_EQ(drawn, 1);
  const queued_mesh* t = view.find(track);
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->origin.x - origin.x, at.x, 1e-5f);
  EXPECT_NEAR(t->origin.y - origin.y, at.y, 1e-5f);
}

ui_vec2 ui_test::mesh_span(const mesh& m) {
  // An empty mesh has no extent and gives {0, 0}.
  if (m.get_points().empty()) return {};
  float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
  for (std::size_t i = 0; i < m.get_points().size(); ++i) {
    // Reads drawn() positions, so the span is measured on the mesh as it is drawn.
    const vec3& p = m.drawn().position(i);
    lo_x = std::min(lo_x, p.x);
    lo_y = std::min(lo_y, p.y);
    hi_x = std::max(hi_x, p.x);
    hi_y = std::max(hi_y, p.y);
  }
  return {hi_x - lo_x, hi_y - lo_y};
}

void ui_test::step(float x, float y, std::vector<mouse_record> records, float frame_time) {
  mouse_input in;
  in.client_width = 1000;
  in.client_height = 750;
  in.cursor_x = static_cast<std::int32_t>(std::lround(x * 1000.0f));
  // UI y runs up from 0 to 0.75 and client rows run down, so y is flipped: y 0.75 gives row 0, y
  // 0.375 gives row 375, y 0 gives 750.
  in.cursor_y = static_cast<std::int32_t>(std::lround((1.0f - y / 0.75f) * 750.0f));
  in.records = std::move(records);
  g_ui_manager.process_input(frame_time, in);
}

}  // namespace hm::test
