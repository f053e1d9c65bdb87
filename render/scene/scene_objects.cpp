/*
 * Reads and writes the scene-object file and the ground-paint layer format. The scene-object file
 * holds a list of placed prop records, an optional AI-mesh blob and an optional ground-paint blob.
 * read_scene_objects accepts either a bare leading count or a header of magic, version and count,
 * and which fields each record has depends on that version; write_scene_objects always writes the
 * header with scene_objects_version and saves only the records of one source. Class-0 props are
 * resolved against the kinds list by name, which also fixes their kind_id and hit points.
 * Ground-paint layers keep their vertices at x * stride + y in a stride-square vector and are
 * saved as alternating empty and value runs.
 */
#include "render/scene/scene_objects.h"

#include <bit>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "render/view/message_log.h"
#include "render/scene/ground_paint.h"

namespace hm {
namespace {

// Reports a count that cannot be right, naming the counted thing and the stream; callers treat it
// as not returning.
[[noreturn]] void bad_count(const stream& s, const char* what, std::int64_t count) {
  ruv_error("Invalid %s count %lld while reading file: %s", what, static_cast<long long>(count), s.name.c_str());
}

// A count read from the file must fit the bytes left at `bytes_each` a record.
void check_count(const stream& s, const char* what, std::int32_t count, std::size_t bytes_each) {
  // Dividing the unread size instead of multiplying count by bytes_each keeps the test from
  // overflowing; e.g. 100 bytes left at 68 bytes a record allow a count of at most 1.
  if (count < 0 || static_cast<std::size_t>(count) > s.unread().size() / bytes_each) bad_count(s, what, count);
}

// A blob is a nested stream, and its whole contents replace bytes.
void read_blob(stream& s, std::string& bytes) {
  binary_reader blob;
  s.read_stream(blob);
  bytes.assign(blob.contents());
}

// Wraps the bytes in an in-memory reader so they go out in the same nested-stream form that
// read_blob reads.
void write_blob(stream& s, const std::string& bytes) {
  binary_reader blob;
  blob.open_memory("blob", bytes.data(), bytes.size());
  s.write_stream(blob);
}

// True when the name starts with spr_; the length test keeps the byte checks inside shorter names.
bool has_prefix(const ruv_string& name) {
  const char* text = name.c_str();
  return name.length() >= 4 && text[0] == 's' && text[1] == 'p' && text[2] == 'r' && text[3] == '_';
}

}  // namespace

// e.g. the id abc gives SceneObj\abc.sco.
std::string get_scene_objects_path(const char* scene_id) {
  return std::string("SceneObj\\").append(scene_id ? scene_id : "").append(".sco");
}

// Reads one prop record in the field order write_scene_objects uses and discards the reserved int;
// initial_frame keeps the frame as loaded, and that frame is what a later save writes back.
void read_scene_object(stream& s, stored_scene_object& instance, std::int32_t version,
                       const std::vector<scene_prop_kind_ref>& kinds) {
  std::int32_t reserved = 0;
  s.read_int(instance.object_class);
  s.read_int(instance.kind_id);
  s.read_int(reserved);
  read_frame(s, instance.placement);
  instance.initial_frame = instance.placement;
  s.read_string(instance.name);
  // Props not of class 0 keep this default; class-0 props take their kind's hit points below.
  instance.max_hit_points = 100.0f;
  if (instance.object_class == 0) {
    // Class-0 names are matched with the spr_ prefix, so a stored name rock is looked up as
    // spr_rock.
    if (!has_prefix(instance.name)) {
      ruv_string prefixed("spr_");
      prefixed.append_chars(instance.name.c_str(), instance.name.length());
      instance.name = prefixed;
    }
    // The name wins over the stored kind_id: the first kind whose id equals the name sets kind_id;
    // failing that, a stored kind_id in range renames the record after that kind; otherwise kind 0
    // is used, along with its name when there is any kind.
    std::int32_t found = -1;
    for (std::size_t i = 0; i < kinds.size() && found < 0; ++i) {
      if (kinds[i].id.equals_cstr(instance.name.c_str())) found = static_cast<std::int32_t>(i);
    }
    if (found >= 0) {
      instance.kind_id = found;
    } else if (instance.kind_id >= 0 && instance.kind_id < static_cast<std::int32_t>(kinds.size())) {
      instance.name = kinds[static_cast<std::size_t>(instance.kind_id)].id;
    } else {
      instance.kind_id = 0;
      if (!kinds.empty()) instance.name = kinds[0].id;
    }
    // Guards an empty kinds list, where kind 0 is still out of range and the hit points stay at
    // 100.
    if (instance.kind_id < static_cast<std::int32_t>(kinds.size())) {
      instance.max_hit_points = static_cast<float>(kinds[static_cast<std::size_t>(instance.kind_id)].hit_points);
    }
  }
  s.read_int(instance.variation_id);
  // Version 2 adds a second variation id and version 3 a per-axis scale; older records leave those
  // fields as the struct sets them.
  if (version >= 2) s.read_int(instance.variation_id_2);
  if (version >= 3) {
    s.read_float(instance.scale.x);
    s.read_float(instance.scale.y);
    s.read_float(instance.scale.z);
  }
}

void read_scene_objects(stream& s, scene_objects& scene, std::int32_t source,
                        const std::vector<scene_prop_kind_ref>& kinds, const char* display_name) {
  std::int32_t first = 0;
  s.read_int(first);
  std::int32_t version = 0;
  std::int32_t count = first;
  // A file without a header starts with the count itself and is read as version 0.
  if (static_cast<std::uint32_t>(first) == scene_objects_magic) {
    s.read_int(version);
    s.read_int(count);
  }
  // The smallest record: class, kind, reserved, frame, an empty name, variation.
  std::size_t smallest = 4 * 3 + 48 + 4 + 4;
  // Each later version raises the floor: 4 bytes for the second variation and 12 for the scale;
  // e.g. version 3 gives 68 + 4 + 12 = 84 bytes a record.
  if (version >= 2) smallest += 4;
  if (version >= 3) smallest += 12;
  check_count(s, "scene object", count, smallest);
  // Records are appended, so objects already held from other sources stay, and each record is
  // tagged with this source so write_scene_objects can save that source alone.
  scene.prop_instances.reserve(scene.prop_instances.size() + static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    stored_scene_object instance;
    read_scene_object(s, instance, version, kinds);
    instance.source = source;
    scene.prop_instances.push_back(instance);
  }
  // Only version-4 files carry the AI-mesh blob; older files leave the scene's existing data
  // untouched.
  if (version >= 4) {
    scene.ai_mesh_data.clear();
    read_blob(s, scene.ai_mesh_data);
  }
  // The previous file's ground paint never outlives this load.
  scene.ground_paint_data.clear();
  // Ground paint is optional trailing data; a magic that does not match is only logged, and the
  // rest of the stream stays unread.
  if (!s.at_end()) {
    std::uint32_t magic = 0;
    s.read_u32(magic);
    if (magic == ground_paint_saved_magic) {
      read_blob(s, scene.ground_paint_data);
    } else {
      log_line(std::string("WARNING unable to find ground_paint_saved_magic for sco file ")
                   .append(display_name ? display_name : "")
                   .append("\n"));
    }
  }
  // Set even when the file held no records.
  scene.objects_loaded = true;
}

void write_scene_objects(stream& s, const scene_objects& scene, std::int32_t source) {
  std::int32_t count = 0;
  // Counting comes first because the count precedes the records in the file.
  for (const stored_scene_object& instance : scene.prop_instances) count += instance.source == source ? 1 : 0;
  s.write_u32(scene_objects_magic);
  s.write_int(scene_objects_version);
  s.write_int(count);
  for (const stored_scene_object& instance : scene.prop_instances) {
    if (instance.source != source) continue;
    s.write_int(instance.object_class);
    s.write_int(instance.kind_id);
    // The reserved int, which the reader discards.
    s.write_int(0);
    // initial_frame, not placement, is what gets saved.
    write_frame(s, instance.initial_frame);
    s.write_string(instance.name);
    s.write_int(instance.variation_id);
    s.write_int(instance.variation_id_2);
    s.write_float(instance.scale.x);
    s.write_float(instance.scale.y);
    s.write_float(instance.scale.z);
  }
  // Written unconditionally, as the version-4 reader expects; the ground paint follows only when
  // there is some, and the reader detects its absence through at_end.
  write_blob(s, scene.ai_mesh_data);
  if (!scene.ground_paint_data.empty()) {
    s.write_u32(ground_paint_saved_magic);
    write_blob(s, scene.ground_paint_data);
  }
}

bool load_scene_objects(const std::string& path, const char* scene_id, scene_objects& scene,
                        const std::vector<scene_prop_kind_ref>& kinds, message_log* log, const char* display_name) {
  binary_reader reader;
  // On failure the scene is left untouched and two lines go to the log when one is given.
  if (!reader.open(path)) {
    if (log) {
      add_message_line(*log, ruv_string("Unable to load scene objects!"), 0xffff0000u);
      add_message_line(*log, ruv_string(scene_id ? scene_id : ""), 0xffff0000u);
    }
    return false;
  }
  // Everything in a loaded file counts as source 0.
  read_scene_objects(reader, scene, 0, kinds, display_name);
  return true;
}

// --- ground paint ----------------------------------------------------------------------------------

void read_ground_paint(stream& s, ground_paint& paint, const std::vector<ruv_string>& ground_kind_names) {
  paint.clear();
  std::int32_t count = 0;
  s.read_int(count);
  if (count < 0) bad_count(s, "ground paint layer", count);
  // Counts above ground_paint_max_layers are cut down to it.
  if (count > ground_paint_max_layers) count = ground_paint_max_layers;
  paint.layer_count = count;
  // The last two layers read are the elevation and leveling layers; with a single layer,
  // elevation_layer becomes -1.
  paint.elevation_layer = count - 2;
  paint.leveling_layer = count - 1;
  s.read_int(paint.size_x);
  s.read_int(paint.size_y);
  // Sizes must lie within 0..420; the size is zeroed before the error is raised.
  if (paint.size_x < 0 || paint.size_y < 0 || paint.size_x >= 421 || paint.size_y >= 421) {
    const std::int32_t x = paint.size_x;
    const std::int32_t y = paint.size_y;
    paint.size_x = 0;
    paint.size_y = 0;
    // The log line before the error says which size.
    log_line(std::string("Ground paint of ") + s.name.c_str() + " claims " + std::to_string(x) + " x " + std::to_string(y) +
             " vertices\n");
    ruv_error("Illegal terrain size in sco file");
  }
  const std::size_t square = static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride;
  for (std::int32_t i = 0; i < count; ++i) {
    ground_paint_layer& layer = paint.layers[static_cast<std::size_t>(i)];
    s.read_int(layer.id);
    s.read_string(layer.name);
    for (std::size_t k = 0; k < ground_kind_names.size(); ++k) {
      // A layer whose name matches a ground kind takes that kind's index as its id, overriding the
      // stored one; the last match wins.
      if (ground_kind_names[k].equals_cstr(layer.name.c_str())) layer.id = static_cast<std::int32_t>(k);
    }
    std::int32_t has_values = 0;
    s.read_int(has_values);
    // A layer without values drops its storage, and write_ground_paint writes such a layer back as
    // having none.
    if (has_values == 0) {
      layer.values.clear();
      continue;
    }
    // Storage always spans the full stride square, even when size_x and size_y are smaller;
    // vertices outside the read rectangle are 0 only when the vector has just been resized.
    if (layer.values.size() != square) layer.values.assign(square, 0);
    // The colour layer's empty value has all bits set and every other layer's is 0; layers with id
    // 0 or more store one byte per vertex, and negative ids store a raw 32-bit value.
    const bool colour = layer.id == ground_paint_colour_id;
    const bool bytes = layer.id >= 0;
    const std::uint32_t empty_value = colour ? 0xFFFFFFFFu : 0u;
    // Runs alternate and the first one is empty; a zero length flips to the next run without using
    // a vertex, so a leading 0 means the data starts with values.
    bool in_empty = true;
    std::int32_t left = 0;
    s.read_int(left);
    for (std::int32_t y = 0; y < paint.size_y; ++y) {
      for (std::int32_t x = 0; x < paint.size_x; ++x) {
        while (left == 0) {
          in_empty = !in_empty;
          s.read_int(left);
        }
        if (left < 0) bad_count(s, "ground paint run", left);
        std::uint32_t value = empty_value;
        if (!in_empty) {
          if (bytes) {
            char b = 0;
            s.read_char(b);
            // A byte b becomes the float b * 0.003921569 stored as its bits, spanning 0 to about
            // 1.0; e.g. 255 reads back as about 1.0.
            value = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<unsigned char>(b)) * 0.003921569f);
          } else {
            s.read_u32(value);
          }
        }
        // Vertices are read with y in the outer loop but stored at x * stride + y.
        layer.values[static_cast<std::size_t>(x) * ground_paint_stride + static_cast<std::size_t>(y)] = value;
        --left;
      }
    }
  }
}

namespace {

bool vertex_is_empty(const ground_paint_layer& layer, std::uint32_t value) {
  // A colour counts as empty only when its low 24 bits are all set, so black
  // and dark colours (tiny or zero as floats) survive a save.
  if (layer.id == ground_paint_colour_id) return (value & 0xFFFFFFu) == 0xFFFFFFu;
  // Other layers hold floats, and anything within 0.001 of zero counts as empty, so such tiny
  // values are dropped on save.
  const float f = std::bit_cast<float>(value);
  return f > -0.001f && f < 0.001f;
}

// Rounds value * 255 to the nearest whole number, with exact halves going down, then clamps it to
// 0..255; negatives and NaN give 0. E.g. 0.5 gives 127.5, which becomes 127.
std::uint8_t value_byte(float value) {
  const float scaled = value * 255.0f;
  const float whole = std::floor(scaled);
  float n = scaled - whole > 0.5f ? whole + 1.0f : whole;
  if (!(n > 0.0f)) n = 0.0f;
  if (n > 255.0f) n = 255.0f;
  return static_cast<std::uint8_t>(n);
}

}  // namespace

void write_ground_paint(stream& s, const ground_paint& paint) {
  // The size fields are written as held, while the loops below clamp them to
  // 0..ground_paint_stride.
  const std::int32_t count =
      paint.layer_count < 0 ? 0 : (paint.layer_count > ground_paint_max_layers ? ground_paint_max_layers : paint.layer_count);
  s.write_int(count);
  s.write_int(paint.size_x);
  s.write_int(paint.size_y);
  const std::size_t square = static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride;
  const std::int32_t size_x = paint.size_x < 0 ? 0 : (paint.size_x > ground_paint_stride ? ground_paint_stride : paint.size_x);
  const std::int32_t size_y = paint.size_y < 0 ? 0 : (paint.size_y > ground_paint_stride ? ground_paint_stride : paint.size_y);
  for (std::int32_t i = 0; i < count; ++i) {
    const ground_paint_layer& layer = paint.layers[static_cast<std::size_t>(i)];
    s.write_int(layer.id);
    s.write_string(layer.name);
    // Only storage of exactly the stride square counts as having values.
    const bool has_values = layer.values.size() == square;
    s.write_int(has_values ? 1 : 0);
    if (!has_values) continue;
    // Runs alternate empty, value, empty ...; the first (empty) run may be 0.
    std::vector<std::uint32_t> order;
    order.reserve(static_cast<std::size_t>(size_x) * static_cast<std::size_t>(size_y));
    // Collects the vertices in the reader's order, y outer, from the x * stride + y layout.
    for (std::int32_t y = 0; y < size_y; ++y) {
      for (std::int32_t x = 0; x < size_x; ++x) {
        order.push_back(layer.values[static_cast<std::size_t>(x) * ground_paint_stride + static_cast<std::size_t>(y)]);
      }
    }
    std::size_t at = 0;
    bool empty_run = true;
    // Each pass writes the current run's length and, for a value run, its values; a zero-sized
    // layer still writes one zero-length empty run, which the reader consumes.
    do {
      std::size_t end = at;
      while (end < order.size() && vertex_is_empty(layer, order[end]) == empty_run) ++end;
      s.write_int(static_cast<std::int32_t>(end - at));
      if (!empty_run) {
        for (std::size_t k = at; k < end; ++k) {
          if (layer.id >= 0) {
            // Byte layers are quantised by value_byte, so reading back gives the nearest of 256
            // steps.
            s.write_char(static_cast<char>(value_byte(std::bit_cast<float>(order[k]))));
          } else {
            s.write_u32(order[k]);
          }
        }
      }
      at = end;
      empty_run = !empty_run;
    } while (at < order.size());
  }
}

}  // namespace hm
