/*
 * Reads a scene's object file through the scene-object loader, handing it each loaded scene-prop
 * kind's id and hit points, then copies the placed instances into plain records and moves the
 * navigation and ground-paint bytes out of the loader's result.
 */
#include "mission/setup/scene_file.h"

#include "engine/core/log.h"
#include "module/base/module_paths.h"
#include "module/records/scene_prop.h"
#include "render/scene/scene_objects.h"
#include "script/host/script_host.h"
#include "script/host/ui_host.h"

namespace hm {

bool read_scene_file(const char* scene_id, const char* display_name, scene_file_contents& out) {
  // The output is reset first, so a failed read leaves no objects and empty byte strings.
  out = scene_file_contents{};
  std::vector<scene_prop_kind_ref> kinds;
  kinds.reserve(g_scene_prop_kinds.size());
  for (const scene_prop& k : g_scene_prop_kinds) kinds.push_back({k.id, k.hit_points});
  scene_objects objects;
  if (!load_scene_objects(module_file_path(get_scene_objects_path(scene_id)), scene_id, objects, kinds, nullptr,
                          display_name)) {
    // The player sees it on the screen: the scene builds without its props
    // and its painted ground.
    if (script_ui_host* ui = current_script_host().ui) {
      // Both lines go to the screen in red only when a script host has a UI; the log line below is
      // written either way.
      ui->add_message_line("Unable to load scene objects!", 0xffff0000u);
      ui->add_message_line(scene_id ? scene_id : "", 0xffff0000u);
    }
    log_line(std::string("Unable to load scene objects! ") + scene_id + "\n");
    return false;
  }
  // The loader's result is local, so its byte strings are moved rather than copied.
  out.navigation_data = std::move(objects.ai_mesh_data);
  out.ground_paint_data = std::move(objects.ground_paint_data);
  for (const stored_scene_object& p : objects.prop_instances) {
    placed_scene_object o;
    o.object_class = p.object_class;
    o.kind_id = p.kind_id;
    o.variation = p.variation_id;
    o.variation_2 = p.variation_id_2;
    o.placement = p.initial_frame;
    o.scale = p.scale;
    out.objects.push_back(o);
  }
  return true;
}

}  // namespace hm
