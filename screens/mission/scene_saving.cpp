/*
 * Saves an edited scene by reading its scene file from disk, merging the mission's live object
 * props into its records and writing it back. save_edited_scene loads the file, calls
 * sync_scene_prop_records and then save_scene_objects. That function writes to a .tmp sibling and
 * renames it over the target only after both the write and the close succeed. Any failure removes
 * the temporary, logs the reason and returns false.
 */
#include "screens/mission/scene_saving.h"

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "mission/records/mission.h"
#include "module/records/scene_prop.h"
#include "platform/fs.h"
#include "render/scene/scene_objects.h"

namespace hm {

bool save_scene_objects(const std::string& path, const scene_objects& objects, int source, std::string* problem) {
  const std::string temporary = path + ".tmp";
  bool written = false;
  // What the system said of the first step that failed, taken before the
  // clean-up can change it.
  std::string reason;
  {
    binary_writer out;
    // errno is zeroed before each system step so that a stale value from an earlier call is not
    // reported as this step's reason.
    errno = 0;
    if (out.open(temporary) == 0) {
      write_scene_objects(out, objects, source);
      // The writer's failure flag is read before close, and a failed write counts even when the
      // close succeeds.
      const bool write_failed = out.failed != 0;
      errno = 0;
      written = out.close() == 0 && !write_failed;
    }
    if (!written) reason = errno != 0 ? std::strerror(errno) : "the file could not be written";
  }
  if (written) {
    errno = 0;
    // On success the temporary has already become the scene file, so nothing is left to remove.
    if (platform::rename_file(temporary, path)) return true;
    reason = errno != 0 ? std::strerror(errno) : "the written file could not take the scene file's place";
  }
  // Reached after a failed open, write, close or rename.
  platform::remove_file(temporary);
  log_line("Unable to save scene objects to " + path + ": " + reason + "\n");
  if (problem) *problem = reason;
  return false;
}

void sync_scene_prop_records(mission& m, scene_objects& stored, int source) {
  for (scene_prop_instance& p : m.scene_prop_instances) {
    if (p.kind != prop_kind_object || p.removed) continue;
    // A prop keeps its record only when its index is in range and still holds an object record.
    // Otherwise a new record is appended and tagged with source, and its index is stored on the
    // prop so the next save updates that same record.
    const bool has_record =
        p.scene_record >= 0 && p.scene_record < static_cast<std::int32_t>(stored.prop_instances.size()) &&
        stored.prop_instances[static_cast<std::size_t>(p.scene_record)].object_class == prop_kind_object;
    if (!has_record) {
      stored.prop_instances.emplace_back();
      p.scene_record = static_cast<std::int32_t>(stored.prop_instances.size() - 1);
      stored.prop_instances.back().source = source;
    }
    stored_scene_object& r = stored.prop_instances[static_cast<std::size_t>(p.scene_record)];
    r.object_class = prop_kind_object;
    r.kind_id = p.id;
    r.name = p.name;
    r.placement = p.current_frame;
    // Placement and initial frame both take the current frame, so the saved scene starts each prop
    // where it stands now.
    r.initial_frame = p.current_frame;
    r.scale = p.scale;
    r.variation_id = p.variation;
  }
}

bool save_edited_scene(mission& m, const std::string& path, const char* scene_id, std::string* problem) {
  std::vector<scene_prop_kind_ref> kinds;
  kinds.reserve(g_scene_prop_kinds.size());
  for (const scene_prop& k : g_scene_prop_kinds) kinds.push_back({k.id, k.hit_points});
  scene_objects stored;
  // An unreadable file stops the save before anything is written; new records from this save use
  // source 0.
  if (!load_scene_objects(path, scene_id, stored, kinds, nullptr)) {
    if (problem) *problem = scene_file_unreadable;
    return false;
  }
  sync_scene_prop_records(m, stored, 0);
  return save_scene_objects(path, stored, 0, problem);
}

}  // namespace hm
