/*
 * Builds the launch screen's widget tree and hands the tree to the UI manager, which holds it from
 * then on, while the window keeps only raw pointers to the root, labels and logo. build fills
 * `widgets` through build_launch_window and copies its root; leave runs the base class's leave and
 * then drops every one of those pointers.
 */
#include "screens/menus/launch_window.h"

#include <cstdlib>
#include <string>

#include "engine/resource/mesh.h"
#include "module/base/module_settings.h"
#include "module/text/translation_table.h"
#include "platform/clock.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"

namespace hm {

void build_launch_window(launch_window_widgets& w, const std::function<int()>& random) {
  // Clearing first leaves the launch window as the UI manager's only root.
  g_ui_manager.clear();

  auto root = std::make_unique<window_container>();
  root->swallow_presses = 0;
  // With size 1.002 by 0.752, the root spans -0.001 to 1.001 across and -0.001 to 0.751 up.
  root->set_position({-0.001f, -0.001f});
  root->set_size({1.002f, 0.752f});
  if (auto m = g_ui_manager.resource_mesh_copy("load_window")) root->set_mesh(slot_background, std::move(m));
  root->set_colour(0xFF442323u);

  auto logo = std::make_unique<widget>();
  logo->set_position({0.05f, 0.6f});
  logo->set_size({0.4f, 0.1f});
  if (auto m = g_ui_manager.resource_mesh_copy("skarvald_logo")) logo->set_mesh(slot_background, std::move(m));
  w.logo = root->add_child(std::move(logo));

  w.status_label = make_label(*root, ruv_string(), 0.14f, 0.1f, 0.3f, 0.04f);
  w.hint_label = make_label(*root, ruv_string(), 0.58625f, 0.39125f, 0.3375f, 0.03f);
  // A hint longer than a line wraps at the box's width, and the box grows
  // to hold its lines.
  w.hint_label->set_text_flags(ui_text_flag::keep_width | ui_text_flag::size_to_text);

  // The raw pointer is taken before the unique_ptr moves into the manager.
  w.root = root.get();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(root));

  const int hints = g_module_settings.num_hints;
  if (hints > 0) {
    int i = 0;
    // A single hint needs no draw, so the generator is not called and index 0 is used.
    if (hints > 1) {
      int draw = 0;
      if (random) {
        draw = random();
      } else {
        std::srand(platform::milliseconds_now());
        draw = std::rand();
      }
      // The double modulo keeps negative draws in range: draw -7 with 3 hints gives -7 % 3 = -1,
      // then (-1 + 3) % 3 = 2.
      i = (draw % hints + hints) % hints;
    }
    // Hint keys are one-based: index 0 reads "hint_1" and shows " #1: ".
    const std::string key = "hint_" + std::to_string(i + 1);
    ruv_string t = g_translation_table.get_string_by_id("ui_hint");
    t.append(ruv_string(" #" + std::to_string(i + 1) + ": "));
    t.append(g_translation_table.get_string_by_id(key));
    w.hint_label->set_text(t);
  }
  w.step = 0;
}

void launch_window::build() {
  build_launch_window(widgets);
  root = widgets.root;
}

void launch_window::leave() {
  top_level_window::leave();
  widgets = {};
  root = nullptr;
}

}  // namespace hm
