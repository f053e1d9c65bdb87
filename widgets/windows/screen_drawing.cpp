#include "widgets/windows/screen_drawing.h"

#include "platform/gpu/device.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

namespace hm {

int draw_screens(platform::gpu::device& device, render_view& interface_view, std::uint32_t width,
                 std::uint32_t height, std::uint32_t clear_colour) {
  namespace gpu = platform::gpu;
  const gpu::viewport whole{0, 0, width, height, 0.0f, 1.0f};
  // A screen with no scene behind its widgets shows the clear colour, not
  // what the back buffer held from an earlier frame.
  device.set_viewport(whole);
  device.clear(gpu::clear_target | gpu::clear_zbuffer | gpu::clear_stencil, clear_colour, 1.0f, 0);
  g_window_manager.queue_scenes(width, height);
  // Queueing may have drawn views already (the shadow texture pass without
  // pixel shaders draws the queue first) and left another viewport and depth
  // behind: the depth alone is cleared, over the whole screen, so what was
  // drawn stays.
  device.set_viewport(whole);
  device.clear(gpu::clear_zbuffer, clear_colour, 1.0f, 0);
  set_up_interface_view(interface_view, width, height);
  g_ui_manager.screen_width = width;
  g_ui_manager.screen_height = height;
  g_ui_manager.draw(interface_view);
  g_scene_view.render();
  return g_ui_manager.log_meshes_drawn;
}

}  // namespace hm
