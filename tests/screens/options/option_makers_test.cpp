// The slider and drop-down makers: sizes by scale, the list placed right of
// the x it is given, and a module without the list's layout variables getting
// lists of size 0 without failing.
#include "screens/options/option_makers.h"

#include "module/base/ini_table.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {
namespace {

class OptionMakers : public test::ui_test {};

TEST_F(OptionMakers, SlidersTakeTheirSizeFromTheScale) {
  // The bar goes behind (slot 0) and the handle in front (slot 2), each a
  // copy scaled with the slider: the shared looks stay as they were.
  register_look("slider_hor", 0.25f, 0.03f);
  register_look("handle_hor", 0.01f, 0.03f);
  window_container parent;
  const struct {
    float scale, w, h;
  } rows[] = {{1.0f, 0.25f, 0.03f}, {0.5f, 0.125f, 0.015f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scale);
    slider* s = make_slider(parent, 0.1f, 0.2f, r.scale);
    EXPECT_FLOAT_EQ(s->size.x, r.w);
    EXPECT_FLOAT_EQ(s->size.y, r.h);
    EXPECT_FLOAT_EQ(s->local_position.x, 0.1f);
    EXPECT_EQ(s->float_min, 0.0f);
    EXPECT_EQ(s->float_max, 1.0f);
    ASSERT_NE(s->get_mesh(0), nullptr);
    ASSERT_NE(s->get_mesh(2), nullptr);
    EXPECT_NE(s->get_mesh(0), g_ui_manager.resource_mesh("slider_hor"));
    EXPECT_NEAR(mesh_span(*s->get_mesh(0)).x, r.w, 1e-6f);
    EXPECT_NEAR(mesh_span(*s->get_mesh(0)).y, r.h, 1e-6f);
    EXPECT_NEAR(mesh_span(*s->get_mesh(2)).x, 0.01f * r.scale, 1e-6f);
    EXPECT_NEAR(mesh_span(*s->get_mesh(2)).y, 0.03f * r.scale, 1e-6f);
  }
  EXPECT_NEAR(mesh_span(*g_ui_manager.resource_mesh("slider_hor")).x, 0.25f, 1e-6f);
}

TEST_F(OptionMakers, ListsWearHalfHighCopiesOfTheDropLooksAndShareTheirItemsLooks) {
  const char* const states[] = {"button_drop", "button_drop_clicked", "button_drop_hl"};
  const char* const items[] = {"button_drop_child", "button_drop_child_clicked", "button_drop_child_hl"};
  for (const char* name : states) register_look(name, 0.2f, 0.04f);
  for (const char* name : items) register_look(name, 0.2f, 0.03f);
  window_container parent;
  combobox* box = make_combobox(parent, ruv_string("Blood"), 0.52f, 0.305f);
  // Up in slot 2, pressed in slot 1, highlighted in slot 3; halved in height.
  const int slots[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(states[i]);
    const mesh* m = box->get_mesh(slots[i]);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, g_ui_manager.resource_mesh(states[i]));
    EXPECT_NEAR(mesh_span(*m).x, 0.2f, 1e-6f);
    EXPECT_NEAR(mesh_span(*m).y, 0.02f, 1e-6f);
    EXPECT_NEAR(mesh_span(*g_ui_manager.resource_mesh(states[i])).y, 0.04f, 1e-6f);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box->list_meshes[static_cast<std::size_t>(i)], g_ui_manager.resource_mesh(items[i]));
}

TEST_F(OptionMakers, ListsAreSizedByTheLayoutVariablesOrNothing) {
  window_container parent;
  ini_table none;
  set_layout_variable_table(&none);
  combobox* empty = make_combobox(parent, ruv_string("Name"), 0.5f, 0.3f);
  EXPECT_FLOAT_EQ(empty->local_position.x, 0.5176f);
  EXPECT_EQ(empty->size.x, 0.0f);
  EXPECT_EQ(empty->text_size.x, 0.0f);
  EXPECT_EQ(std::string(empty->text.view()), "Name");

  ini_table sized;
  for (const auto& [key, value] : {std::pair{"combobox_button_size_x", "0.22"}, std::pair{"combobox_button_size_y", "0.03"},
                                   std::pair{"combobox_text_size", "0.02"},
                                   std::pair{"combobox_child_button_size_y", "0.025"}})
    sized.pairs.push_back({ruv_string(key), ruv_string(value)});
  set_layout_variable_table(&sized);
  combobox* box = make_combobox(parent, ruv_string(""), 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(box->size.x, 0.22f);
  EXPECT_FLOAT_EQ(box->size.y, 0.03f);
  EXPECT_FLOAT_EQ(box->text_size.x, 0.02f);
  EXPECT_FLOAT_EQ(box->layout[1], 0.025f);
  set_layout_variable_table(nullptr);
  reset_layout_variable_log();
}

}  // namespace
}  // namespace hm
