/*
 * Picks the effect source a module uses and compiles it on the device into an engine_effect,
 * clearing the manager's technique records first so they resolve again against the new effect.
 */
#include "engine/device/effect.h"

#include "engine/resource/resource_manager.h"
#include "platform/fs.h"
#include "platform/gpu/device.h"

namespace hm {

std::string effect_file_path(const std::string& module_folder) {
  if (!module_folder.empty()) {
    const std::string own = module_folder + effect_file_name;
    // An empty folder skips this lookup, so the bare file name is used.
    if (platform::file_exists(own)) return own;
  }
  return effect_file_name;
}

std::unique_ptr<engine_effect> load_effect_file(platform::gpu::device& device, resource_manager& manager,
                                                const std::string& path, std::string& errors) {
  manager.clear_technique_records();
  const std::optional<std::string> text = platform::read_whole_file(path, true);
  if (!text) {
    errors = "cannot read " + path;
    return nullptr;
  }
  std::unique_ptr<platform::gpu::effect> made;
  if (device.create_effect(*text, made, errors) != platform::gpu::result::ok) return nullptr;
  return std::make_unique<engine_effect>(std::move(made));
}

}  // namespace hm
