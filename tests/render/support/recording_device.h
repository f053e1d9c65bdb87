#pragma once
// A graphics device for renderer tests: a null device underneath, with a count
// of every call the renderer makes that the null device does not log itself
// (scenes, targets, textures, buffers, draws) and an effect wrapper that counts
// parameter sets by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/null_device.h"

namespace hm::test {

struct device_log {
  int begin_scenes = 0;
  int end_scenes = 0;
  int set_textures = 0;
  int draws = 0;
  int technique_sets = 0;
  std::vector<platform::gpu::surface*> render_targets;  // every set_render_target
  std::vector<platform::gpu::surface*> depth_surfaces;  // every set_depth_stencil_surface
  std::vector<std::uint32_t> clear_colours;             // the colour of every clear of the target
  std::vector<platform::gpu::surface*> clear_targets;   // the render target of each of those clears
  std::vector<platform::gpu::surface*> draw_targets;    // the render target of each draw
  platform::gpu::surface* current_target = nullptr;
  std::vector<std::string> calls;                       // names of the calls in order
  std::map<std::string, int> parameter_sets;            // effect parameter sets by name
  std::map<std::string, std::vector<float>> parameter_values;
  std::vector<std::string> techniques;                  // techniques drawn with, in order
  std::vector<std::uint32_t> draw_starts;                // start index of each draw
  std::vector<std::int32_t> draw_base_vertices;
  // At each draw: the cull mode, the alpha-blend enable and the effect's
  // "texture_offset" as they stand.
  std::vector<std::uint32_t> draw_cull_modes;
  std::vector<std::uint32_t> draw_blend_enables;
  std::vector<std::vector<float>> draw_texture_offsets;
  std::map<int, std::vector<float>> transforms;  // the last of each transform kind
  std::vector<platform::gpu::light_desc> lights;  // every set_light, in order
  std::map<std::uint32_t, platform::gpu::light_desc> light_slots;  // the last light set at each index
  int materials_set = 0;
  platform::gpu::material_desc material;               // the last material set
  platform::gpu::pixel_program* pixel_program = nullptr;  // the one bound now
  // Called before each indexed draw reaches the device, with the device
  // beneath (its states as they stand for the draw).
  std::function<void(const platform::gpu::device&)> at_draw;
  int buffer_locks = 0;
  int failing_locks = 0;  // the next locks fail this many times
};

// A null system and a device made on it, with the log.
struct recording_gpu {
  recording_gpu();
  platform::gpu::null_system system;
  std::unique_ptr<platform::gpu::device> inner;
  std::unique_ptr<platform::gpu::device> device;
  std::shared_ptr<device_log> log = std::make_shared<device_log>();
};

// The null graphics system, every device it makes wrapped so that its calls
// are logged into `log`: a program started on it draws through the log.
class recording_system final : public platform::gpu::gpu_system {
 public:
  explicit recording_system(std::shared_ptr<device_log> log) : log_(std::move(log)) {}
  std::uint32_t adapter_count() const override;
  platform::gpu::result get_adapter_identifier(std::uint32_t a, platform::gpu::adapter_identifier& out) const override;
  std::uint32_t adapter_mode_count(std::uint32_t a, platform::gpu::format f) const override;
  platform::gpu::result enum_adapter_modes(std::uint32_t a, platform::gpu::format f, std::uint32_t i,
                                           platform::gpu::display_mode& out) const override;
  platform::gpu::result adapter_display_mode(std::uint32_t a, platform::gpu::display_mode& out) const override;
  platform::gpu::result get_device_caps(std::uint32_t a, platform::gpu::device_type t,
                                        platform::gpu::device_caps& out) const override;
  platform::gpu::result check_device_type(std::uint32_t a, platform::gpu::device_type t, platform::gpu::format af,
                                          platform::gpu::format bf, bool windowed) const override;
  platform::gpu::result check_depth_stencil_format(std::uint32_t a, platform::gpu::device_type t,
                                                   platform::gpu::format af, platform::gpu::format df) const override;
  platform::gpu::result check_device_format(std::uint32_t a, platform::gpu::device_type t, platform::gpu::format af,
                                            std::uint32_t usage, platform::gpu::resource_type r,
                                            platform::gpu::format f) const override;
  platform::gpu::result check_depth_stencil_match(std::uint32_t a, platform::gpu::device_type t,
                                                  platform::gpu::format af, platform::gpu::format rf,
                                                  platform::gpu::format df) const override;
  platform::gpu::result check_multisample_type(std::uint32_t a, platform::gpu::device_type t, platform::gpu::format f,
                                               bool windowed, platform::gpu::multisample_type m,
                                               std::uint32_t* q) const override;
  platform::gpu::result create_device(std::uint32_t a, platform::gpu::device_type t, platform::window* focus,
                                      platform::gpu::vertex_processing p,
                                      const platform::gpu::present_parameters& params,
                                      std::unique_ptr<platform::gpu::device>& out) override;

 private:
  platform::gpu::null_system inner_;
  std::shared_ptr<device_log> log_;
  std::vector<std::unique_ptr<platform::gpu::device>> beneath_;  // outlive the layers over them
};

// Wraps a device (not owned) so that every call is logged into `log`.
std::unique_ptr<platform::gpu::device> make_recording_device(platform::gpu::device& inner,
                                                              std::shared_ptr<device_log> log);

}  // namespace hm::test
