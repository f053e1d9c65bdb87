/*
 * Tests the scene-object file format: props with frames, variations, scale and a source, followed
 * by an AI-mesh blob and an optional ground-paint blob behind its own magic. Helpers build one
 * sample scene, write it with binary_writer, and read it back from memory with binary_reader.
 * read_scene_objects resolves prop names and hit points against prop_kinds, and read_ground_paint
 * maps layer names to ground kinds by their index in ground_names. The cases cover round trips,
 * filtering by source, cut and corrupted files, version 0 files, hand-laid version 3 and 4 files,
 * ground-paint runs, and how load failures are reported.
 */
#include "render/scene/scene_objects.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/resource/material.h"
#include "engine/resource/resource_manager.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/ground_paint.h"
#include "render/support/message_log_materials.h"
#include "render/view/message_log.h"

namespace hm {
namespace {

// Name and maximum hit points per prop kind. A kind's index here is its kind_id, so spr_chair is 1
// and spr_wall is 2.
const std::vector<scene_prop_kind_ref> prop_kinds = {{"spr_empty", 0}, {"spr_chair", 50}, {"spr_wall", 1000}};
// A ground layer's name is looked up here, and its index becomes the layer's id, so "snow" reads
// as 2.
const std::vector<ruv_string> ground_names = {"gray_stone", "turf", "snow"};

// Every field gets a value other than its default, so a field the writer or reader drops shows up
// in the comparison. placement starts as a copy of initial_frame.
stored_scene_object prop(std::int32_t object_class, std::int32_t kind, const char* name, std::int32_t source = 0) {
  stored_scene_object p;
  p.object_class = object_class;
  p.kind_id = kind;
  p.initial_frame = frame::identity();
  p.initial_frame.origin = vec3(1.5f, -2.0f, 3.25f);
  p.initial_frame.rotate_z(0.5f);
  p.placement = p.initial_frame;
  p.name = name;
  p.variation_id = 7;
  p.variation_id_2 = -3;
  p.scale = vec3(1.0f, 2.0f, 0.5f);
  p.source = source;
  return p;
}

// Values sit in a ground_paint_stride square indexed [x * stride + y], over 5 x 4 vertices. Layer
// 0 is a ground kind whose float weights are stored as bit patterns, layer 1 is the elevation with
// a raw float, and layer 2 holds the levelling colours, where all bits set marks an empty vertex.
ground_paint sample_paint() {
  ground_paint paint;
  paint.layer_count = 3;
  paint.size_x = 5;
  paint.size_y = 4;
  const std::size_t square = static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride;
  paint.layers[0].id = 1;
  paint.layers[0].name = "turf";
  paint.layers[0].values.assign(square, 0);
  paint.layers[0].values[0] = std::bit_cast<std::uint32_t>(1.0f);
  paint.layers[0].values[1 * ground_paint_stride + 2] = std::bit_cast<std::uint32_t>(0.5f);
  paint.layers[0].values[4 * ground_paint_stride + 3] = std::bit_cast<std::uint32_t>(0.2f);
  paint.layers[1].id = ground_paint_elevation_id;
  paint.layers[1].name = "ground_elevation";
  paint.layers[1].values.assign(square, 0);
  paint.layers[1].values[2 * ground_paint_stride + 1] = std::bit_cast<std::uint32_t>(-3.5f);
  paint.layers[2].id = ground_paint_colour_id;
  paint.layers[2].name = "ground_leveling";
  paint.layers[2].values.assign(square, 0xFFFFFFFFu);
  paint.layers[2].values[0] = 0x00000000u;  // black with no alpha: a float 0
  paint.layers[2].values[1] = 0x00000010u;  // a dark blue: a tiny float
  paint.layers[2].values[3 * ground_paint_stride + 3] = 0xff336699u;
  paint.layers[2].values[4 * ground_paint_stride + 0] = 0x80ffffffu;  // empty: low 24 bits set
  return paint;
}

std::string paint_blob(const ground_paint& paint) {
  binary_writer writer;
  write_ground_paint(writer, paint);
  return std::string(writer.contents());
}

// Four props, the third with source 1, so a write for source 0 keeps three of them. The AI mesh is
// a unit square of four vertices, four edges and one quad face, stored as its written blob.
scene_objects sample_scene() {
  scene_objects scene;
  scene.prop_instances = {prop(0, 1, "spr_chair"), prop(1, 4, "entry"), prop(0, 2, "spr_wall", 1),
                          prop(0, 2, "spr_wall")};
  ai_mesh mesh;
  for (int i = 0; i < 4; ++i) add_ai_mesh_vertex(mesh, vec3(static_cast<float>(i % 2), static_cast<float>(i / 2), 0));
  const std::int32_t e[4] = {add_ai_mesh_edge(mesh, 0, 1), add_ai_mesh_edge(mesh, 1, 3), add_ai_mesh_edge(mesh, 3, 2),
                             add_ai_mesh_edge(mesh, 2, 0)};
  add_ai_mesh_face(mesh, 4, {0, 1, 3, 2}, {e[0], e[1], e[2], e[3]});
  mesh.link_edges_to_faces();
  binary_writer blob;
  mesh.write(blob);
  scene.ai_mesh_data = std::string(blob.contents());
  scene.ground_paint_data = paint_blob(sample_paint());
  return scene;
}

std::string file_of(const scene_objects& scene, std::int32_t source = 0) {
  binary_writer writer;
  write_scene_objects(writer, scene, source);
  return std::string(writer.contents());
}

void read_file(const std::string& bytes, scene_objects& scene, std::int32_t source = 0) {
  binary_reader reader;
  // Fatal errors must carry the name given to open_memory, which the cut-file test checks for.
  reader.open_memory("Modules\\Sample\\SceneObj\\scn_test.sco", bytes.data(), bytes.size());
  read_scene_objects(reader, scene, source, prop_kinds, "Test Scene");
}

void read_paint(const std::string& bytes, ground_paint& paint) {
  binary_reader reader;
  reader.open_memory("scn_test.sco ground paint", bytes.data(), bytes.size());
  read_ground_paint(reader, paint, ground_names);
}

TEST(SceneObjects, WrittenAndReadBackEqual) {
  const scene_objects scene = sample_scene();
  const std::string bytes = file_of(scene);
  scene_objects back;
  read_file(bytes, back);
  EXPECT_TRUE(back.objects_loaded);
  // The source-1 wall is not written for source 0, so three props come back.
  ASSERT_EQ(back.prop_instances.size(), 3u);
  const stored_scene_object& chair = back.prop_instances[0];
  EXPECT_STREQ(chair.name.c_str(), "spr_chair");
  EXPECT_EQ(chair.kind_id, 1);
  EXPECT_EQ(chair.max_hit_points, 50.0f);
  EXPECT_EQ(chair.variation_id_2, -3);
  EXPECT_EQ(chair.scale.y, 2.0f);
  EXPECT_EQ(chair.placement.origin.z, 3.25f);
  EXPECT_EQ(chair.placement.rot.s.y, scene.prop_instances[0].initial_frame.rot.s.y);
  // The entry, of object class 1, gets 100 hit points; that value does not come from prop_kinds.
  EXPECT_EQ(back.prop_instances[1].max_hit_points, 100.0f);
  EXPECT_STREQ(back.prop_instances[1].name.c_str(), "entry");
  EXPECT_EQ(back.ai_mesh_data, scene.ai_mesh_data);
  EXPECT_EQ(back.ground_paint_data, scene.ground_paint_data);
  // Writing what was read gives the same bytes, so no field is lost or changed on the way through.
  EXPECT_EQ(file_of(back), bytes);

  // The other source's instances only.
  scene_objects others;
  // Writing for source 1 keeps only the third prop, and the reader sets the source it is given.
  read_file(file_of(scene, 1), others, 1);
  ASSERT_EQ(others.prop_instances.size(), 1u);
  EXPECT_EQ(others.prop_instances[0].source, 1);
  // Loading twice appends.
  read_file(bytes, back);
  // Reading into a scene that already holds three props adds three more instead of replacing them.
  EXPECT_EQ(back.prop_instances.size(), 6u);
}

TEST(SceneObjects, GroundPaintRoundTrip) {
  const ground_paint paint = sample_paint();
  ground_paint back;
  read_paint(paint_blob(paint), back);
  ASSERT_EQ(back.layer_count, 3);
  // elevation_layer and leveling_layer are found from the layers' ids, here the second and the
  // third.
  EXPECT_EQ(back.elevation_layer, 1);
  EXPECT_EQ(back.leveling_layer, 2);
  // Ground weights are stored as bytes and read back as byte x 0.003921569, about 1/255. 0.5 x 255
  // = 127.5 is stored as 127, 0.2 x 255 = 51 as 51, and a vertex never set reads 0.
  EXPECT_EQ(back.layers[0].value_at(0, 0), 1.0f);             // byte 255 reads back as 1.0 exactly
  EXPECT_EQ(back.layers[0].value_at(1, 2), 127 * 0.003921569f);  // 127.5 rounds down
  EXPECT_EQ(back.layers[0].value_at(4, 3), 51 * 0.003921569f);
  EXPECT_EQ(back.layers[0].value_at(3, 3), 0.0f);
  EXPECT_EQ(back.layers[1].value_at(2, 1), -3.5f);
  // Black and dark colours survive; an empty colour reads as all bits set.
  EXPECT_EQ(back.layers[2].word_at(0, 0), 0x00000000u);
  EXPECT_EQ(back.layers[2].word_at(0, 1), 0x00000010u);
  EXPECT_EQ(back.layers[2].word_at(3, 3), 0xff336699u);
  EXPECT_EQ(back.layers[2].word_at(4, 0), 0xFFFFFFFFu);
  EXPECT_EQ(back.layers[2].word_at(2, 2), 0xFFFFFFFFu);
  // Writing the read-back paint gives the original blob, so weights already quantised come back to
  // the same bytes.
  EXPECT_EQ(paint_blob(back), paint_blob(paint));

  // Layer names find their ground kinds.
  ground_paint renamed = sample_paint();
  // The written id, 7, gives way to the name: "snow" is index 2 of ground_names.
  renamed.layers[0].id = 7;
  renamed.layers[0].name = "snow";
  read_paint(paint_blob(renamed), back);
  EXPECT_EQ(back.layers[0].id, 2);

  // Fourteen layers read as thirteen; a layer without values has none.
  ground_paint many;
  many.layer_count = 14;
  many.size_x = 3;
  many.size_y = 0;
  // Each layer is written as id -1, a name and a has-values flag set on odd layers only, followed
  // there by a single run count of 0. A size of 3 x 0 leaves no vertices to fill.
  binary_writer writer;
  writer.write_int(14);
  writer.write_int(3);
  writer.write_int(0);
  for (int i = 0; i < 14; ++i) {
    writer.write_int(-1);
    writer.write_string(ruv_string("none"));
    writer.write_int(i % 2);
    if (i % 2) writer.write_int(0);
  }
  read_paint(std::string(writer.contents()), back);
  EXPECT_EQ(back.layer_count, 13);
  EXPECT_FALSE(back.layers[0].has_values());
  EXPECT_TRUE(back.layers[1].has_values());
}

// A file cut anywhere ends in a clear error naming it, except right after the
// navigation-graph blob, where a file may end.
TEST(SceneObjects, CutFilesNameTheFile) {
  const std::string bytes = file_of(sample_scene());
  scoped_fatal_throw throw_on_fatal;
  std::int32_t complete = 0;
  // Every proper prefix of the file is read. Exactly one length completes, and there the stale
  // ground paint must be cleared and all three props read.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    scene_objects back;
    back.ground_paint_data = "stale";
    try {
      read_file(bytes.substr(0, cut), back);
      ++complete;
      EXPECT_TRUE(back.ground_paint_data.empty()) << cut;
      EXPECT_EQ(back.prop_instances.size(), 3u) << cut;
    } catch (const fatal_error& e) {
      // Every other length must fail with an error that names the file.
      EXPECT_NE(std::string(e.what()).find("scn_test.sco"), std::string::npos) << cut << ": " << e.what();
    }
  }
  EXPECT_EQ(complete, 1);

  const std::string paint = paint_blob(sample_paint());
  // Unlike the object file, the paint blob has no point where it may end early: every prefix
  // throws.
  for (std::size_t cut = 0; cut < paint.size(); ++cut) {
    ground_paint back;
    EXPECT_THROW(read_paint(paint.substr(0, cut), back), fatal_error) << cut;
  }
}

TEST(SceneObjects, CorruptCountsAndSizes) {
  scoped_fatal_throw throw_on_fatal;
  const std::string bytes = file_of(sample_scene());
  struct corrupt_case {
    std::size_t offset;
    std::uint32_t value;
    const char* message;
  };
  // The magic and version take 4 bytes each, so the record count sits at offset 8. A record's
  // class, kind and reserved word take 12 bytes and its frame 48, so the first name's length sits
  // at 12 + 12 + 48 = 72. Both a huge and a negative value must be rejected at each place.
  const corrupt_case cases[] = {
      {8, 0x7fffffffu, "Invalid scene object count"},
      {8, 0xfffffff0u, "Invalid scene object count"},
      {12 + 12 + 48, 0x40000000u, "Invalid string length"},
      {12 + 12 + 48, 0xffffffffu, "Invalid string length"},
  };
  for (const corrupt_case& c : cases) {
    std::string spoilt = bytes;
    // The value is written little-endian, one byte at a time, over the four bytes at the offset.
    for (int k = 0; k < 4; ++k) spoilt[c.offset + static_cast<std::size_t>(k)] = static_cast<char>(c.value >> (8 * k));
    scene_objects back;
    try {
      read_file(spoilt, back);
      ADD_FAILURE() << c.offset;
    } catch (const fatal_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // One layer of size_x by 2 vertices, ground id 1 named turf, with values and a first empty run
  // of the given length; any value run that follows is appended by the caller.
  auto paint_with = [](std::int32_t size_x, std::int32_t run) {
    binary_writer w;
    w.write_int(1);
    w.write_int(size_x);
    w.write_int(2);
    w.write_int(1);
    w.write_string(ruv_string("turf"));
    w.write_int(1);
    w.write_int(run);
    return std::string(w.contents());
  };
  ground_paint back;
  try {
    // Values are indexed [x * 420 + y], as the hand-written paint test shows, and a width of 421
    // is rejected.
    read_paint(paint_with(421, 0), back);
    ADD_FAILURE() << "a size of 421 was read";
  } catch (const fatal_error& e) {
    // The log line before it names the file and the size.
    EXPECT_STREQ(e.what(), "Illegal terrain size in sco file");
  }
  // A negative size and a negative run length are fatal as well.
  EXPECT_THROW(read_paint(paint_with(-2, 0), back), fatal_error);
  EXPECT_THROW(read_paint(paint_with(2, -5), back), fatal_error);
  // A run longer than the vertices stops at the last vertex.
  std::string long_run = paint_with(2, 0);
  // After the empty run of 0 comes a value run of 100000 over 2 x 2 vertices. Only four bytes are
  // read, one per vertex, so the last vertex, (1, 1), gets 255, which reads as 1.0.
  binary_writer tail;
  tail.write_int(100000);
  for (int i = 0; i < 4; ++i) tail.write_char(static_cast<char>(255));
  long_run += std::string(tail.contents());
  read_paint(long_run, back);
  EXPECT_EQ(back.layers[0].value_at(1, 1), 1.0f);
}

TEST(SceneObjects, LegacyFilesAndNames) {
  binary_writer w;
  w.write_int(3);  // a count, not the magic: version 0
  const char* names[] = {"chair", "spr_unknown", "nothing"};
  const std::int32_t kinds[] = {0, 2, 9};
  // Each version 0 record is class, kind, reserved word, frame, name and one variation, with no
  // second variation, no scale and no blobs after the records.
  for (int i = 0; i < 3; ++i) {
    w.write_int(0);
    w.write_int(kinds[i]);
    w.write_int(0);
    write_frame(w, frame::identity());
    w.write_string(ruv_string(names[i]));
    w.write_int(i);
  }
  scene_objects back;
  back.ai_mesh_data = "kept";
  read_file(std::string(w.contents()), back);
  // "chair" gains the spr_ prefix and is found by name as kind 1, although the record says kind 0.
  ASSERT_EQ(back.prop_instances.size(), 3u);
  EXPECT_STREQ(back.prop_instances[0].name.c_str(), "spr_chair");
  EXPECT_EQ(back.prop_instances[0].kind_id, 1);
  EXPECT_STREQ(back.prop_instances[1].name.c_str(), "spr_wall");  // unknown name, kind in range
  EXPECT_EQ(back.prop_instances[1].kind_id, 2);
  EXPECT_STREQ(back.prop_instances[2].name.c_str(), "spr_empty");  // unknown name, kind out of range
  EXPECT_EQ(back.prop_instances[2].kind_id, 0);
  // A record without a scale reads as scale 1. With no blob in the file, the scene's AI-mesh data
  // is left as it was.
  EXPECT_EQ(back.prop_instances[2].scale.x, 1.0f);
  EXPECT_EQ(back.ai_mesh_data, "kept");

  // Something other than the magic after the blob: no ground paint.
  scene_objects scene = sample_scene();
  std::string bytes = file_of(scene);
  // The paint blob is preceded by a 4-byte magic and a 4-byte length, so the magic's first byte
  // sits 8 bytes before the blob. Zeroing it keeps the objects but drops the paint.
  const std::size_t magic_at = bytes.size() - scene.ground_paint_data.size() - 8;
  bytes[magic_at] = 0;
  scene_objects other;
  read_file(bytes, other);
  EXPECT_TRUE(other.objects_loaded);
  EXPECT_TRUE(other.ground_paint_data.empty());
}

// Files laid out by hand, so that a reader and a writer that agree on a wrong
// order cannot pass: a version 3 record (a second variation and a scale, no
// graph), then a version 4 file of no records with its two blobs.
TEST(SceneObjects, HandWrittenFilesReadAsLaidOut) {
  binary_writer w;
  w.write_u32(0xfffffd33u);
  w.write_int(3);
  w.write_int(1);
  w.write_int(0);   // a scene prop
  w.write_int(9);   // of a kind number past the table
  w.write_int(77);  // reserved
  // Floats 1 to 12 go three each to s, f, u and the origin, so each expected value below names its
  // slot: f.x is 4, u.z is 9 and origin.x is 10.
  for (int k = 1; k <= 12; ++k) w.write_float(static_cast<float>(k));
  w.write_string(ruv_string("chair"));
  w.write_int(5);
  w.write_int(6);
  w.write_float(1.5f);
  w.write_float(2.5f);
  w.write_float(3.5f);
  scene_objects scene;
  scene.ai_mesh_data = "kept";
  // The reader stamps the given source, 4, on the record. Kind 9 is past the table, but the name
  // "chair" still finds kind 1. The file holds no blobs, so ai_mesh_data keeps "kept".
  read_file(std::string(w.contents()), scene, 4);
  ASSERT_EQ(scene.prop_instances.size(), 1u);
  const stored_scene_object& p = scene.prop_instances[0];
  EXPECT_STREQ(p.name.c_str(), "spr_chair");  // found by its name: kind 1
  EXPECT_EQ(p.kind_id, 1);
  EXPECT_EQ(p.max_hit_points, 50.0f);
  // The axes s, f, u, then the origin.
  EXPECT_EQ(p.placement.rot.s.x, 1.0f);
  EXPECT_EQ(p.placement.rot.f.x, 4.0f);
  EXPECT_EQ(p.placement.rot.u.z, 9.0f);
  EXPECT_EQ(p.initial_frame.origin.x, 10.0f);
  EXPECT_EQ(p.initial_frame.origin.z, 12.0f);
  EXPECT_EQ(p.variation_id, 5);
  EXPECT_EQ(p.variation_id_2, 6);
  EXPECT_EQ(p.scale.x, 1.5f);
  EXPECT_EQ(p.scale.z, 3.5f);
  EXPECT_EQ(p.source, 4);
  EXPECT_EQ(scene.ai_mesh_data, "kept");

  // After zero records come the AI-mesh blob, as a length and its bytes, then the paint magic and
  // the paint blob in the same form. Both blobs are kept as raw bytes and written back unchanged.
  binary_writer v4;
  v4.write_u32(0xfffffd33u);
  v4.write_int(4);
  v4.write_int(0);
  v4.write_int(3);
  v4.write_char('a');
  v4.write_char('b');
  v4.write_char('c');
  v4.write_u32(0xff4ad1a6u);
  v4.write_int(2);
  v4.write_char('x');
  v4.write_char('y');
  const std::string bytes(v4.contents());
  scene_objects blobs;
  read_file(bytes, blobs);
  EXPECT_EQ(blobs.ai_mesh_data, "abc");
  EXPECT_EQ(blobs.ground_paint_data, "xy");
  EXPECT_EQ(file_of(blobs), bytes);
}

// A ground-paint blob laid out by hand over 2 x 2 vertices, read in row order
// (y outer) into [x * 420 + y]: a ground layer whose name matches two kinds
// (the last wins) with runs empty 0, bytes 255 and 51, empty 1, byte 128; the
// elevation's raw floats; the levelling layer's empty vertices all bits set.
TEST(SceneObjects, HandWrittenGroundPaintReadsInRowOrder) {
  // Three layers over 2 x 2 vertices.
  binary_writer w;
  w.write_int(3);
  w.write_int(2);
  w.write_int(2);
  w.write_int(5);
  w.write_string(ruv_string("snow"));
  w.write_int(1);
  w.write_int(0);
  // Runs alternate an empty count with a value count: no empty vertices, then values 255 and 51 at
  // (0, 0) and (1, 0), one empty at (0, 1), and one value, 128, at (1, 1).
  w.write_int(2);
  w.write_char(static_cast<char>(255));
  w.write_char(static_cast<char>(51));
  w.write_int(1);
  w.write_int(1);
  w.write_char(static_cast<char>(128));
  w.write_int(ground_paint_elevation_id);
  w.write_string(ruv_string("ground_elevation"));
  w.write_int(1);
  // Four raw floats in the same row order, so 2.0 lands at (1, 0) and 3.0 at (0, 1).
  w.write_int(0);
  w.write_int(4);
  for (float v : {-1.0f, 2.0f, 3.0f, 4.25f}) w.write_float(v);
  w.write_int(ground_paint_colour_id);
  w.write_string(ruv_string("ground_leveling"));
  w.write_int(1);
  // Three empty vertices, then one colour word for (1, 1); the empty ones read as all bits set.
  w.write_int(3);
  w.write_int(1);
  w.write_u32(0x12345678u);
  ground_paint paint;
  binary_reader reader;
  const std::string bytes(w.contents());
  reader.open_memory("hand paint", bytes.data(), bytes.size());
  read_ground_paint(reader, paint, {ruv_string("snow"), ruv_string("turf"), ruv_string("snow")});
  // The reader consumed exactly the bytes written, no more and no fewer.
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(paint.layers[0].id, 2);
  EXPECT_EQ(paint.layers[0].value_at(0, 0), 1.0f);
  EXPECT_EQ(paint.layers[0].value_at(1, 0), 51 * 0.003921569f);
  EXPECT_EQ(paint.layers[0].value_at(0, 1), 0.0f);
  EXPECT_EQ(paint.layers[0].value_at(1, 1), 128 * 0.003921569f);
  EXPECT_EQ(paint.layers[1].value_at(1, 0), 2.0f);
  EXPECT_EQ(paint.layers[1].value_at(0, 1), 3.0f);
  EXPECT_EQ(paint.layers[2].word_at(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(paint.layers[2].word_at(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(paint.layers[2].word_at(1, 1), 0x12345678u);

  // Written: a vertex within 0.001 of 0 is empty, others a byte of value x
  // 255 with halves down, clamped (0.5 -> 127, 0.002 -> 1, -0.002 -> 0,
  // 1.5 -> 255); the last run ends with the last vertex.
  ground_paint bytes_layer;
  bytes_layer.layer_count = 1;
  bytes_layer.size_x = 3;
  bytes_layer.size_y = 2;
  bytes_layer.layers[0].id = 0;
  bytes_layer.layers[0].name = "a";
  bytes_layer.layers[0].values.assign(static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride, 0);
  // Set in row order: i % 3 is x and i / 3 is y.
  const float row_order[6] = {0.0009f, 0.5f, 0.002f, -0.002f, -0.0009f, 1.5f};
  for (int i = 0; i < 6; ++i) {
    bytes_layer.layers[0].values[static_cast<std::size_t>(i % 3) * ground_paint_stride + static_cast<std::size_t>(i / 3)] =
        std::bit_cast<std::uint32_t>(row_order[i]);
  }
  binary_writer expected;
  expected.write_int(1);
  expected.write_int(3);
  expected.write_int(2);
  // Expected runs: an empty run of 1 for 0.0009, then values 127, 1 and 0 for 0.5, 0.002 (0.51
  // rounds to 1) and -0.002 (clamped). Next comes an empty run of 1 for -0.0009, then 255 for 1.5
  // (382.5 clamped).
  expected.write_int(0);
  expected.write_string(ruv_string("a"));
  expected.write_int(1);
  expected.write_int(1);
  expected.write_int(3);
  for (int b : {127, 1, 0}) expected.write_char(static_cast<char>(b));
  expected.write_int(1);
  expected.write_int(1);
  expected.write_char(static_cast<char>(255));
  EXPECT_EQ(paint_blob(bytes_layer), std::string(expected.contents()));
}

TEST(SceneObjects, EmptyGroundPaintEndsTheFile) {
  scene_objects scene = sample_scene();
  scene.ground_paint_data.clear();
  const std::string bytes = file_of(scene);
  // Without paint the file drops the blob and its 8 bytes of magic and length, instead of writing
  // an empty blob.
  EXPECT_EQ(bytes.size(), file_of(sample_scene()).size() - sample_scene().ground_paint_data.size() - 8);
  scene_objects back;
  back.ground_paint_data = "previous scene";
  // Reading a file with no paint clears the paint left from a previous scene.
  read_file(bytes, back);
  EXPECT_TRUE(back.ground_paint_data.empty());
  // The path is the scene id under SceneObj with a .sco extension, joined by a backslash.
  EXPECT_EQ(get_scene_objects_path("scn_town"), "SceneObj\\scn_town.sco");
}

// A file that cannot be opened is reported on screen, in red, by the two
// lines "Unable to load scene objects!" and the scene's id; a file whose tail
// is not ground paint is named in the log by the scene's display name.
TEST(SceneObjects, LoadFailuresAreReported) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps test processes running side by side from sharing
  // files.
  const fs::path folder = fs::temp_directory_path() / ("hm_scene_objects_test_" + std::to_string(getpid()));
  fs::create_directories(folder);

  resource_manager resources;
  test::add_message_log_materials(resources);
  message_log log;
  log.resources = &resources;
  scene_objects scene;
  // A missing file makes the load return false, leaves objects_loaded false, and puts two red
  // lines on screen.
  EXPECT_FALSE(load_scene_objects((folder / "scn_missing.sco").string(), "scn_missing", scene, prop_kinds, &log,
                                  "Missing Scene"));
  EXPECT_FALSE(scene.objects_loaded);
  ASSERT_EQ(log.log_history.size(), 2u);
  EXPECT_EQ(log.log_history[0], "Unable to load scene objects!");
  EXPECT_EQ(log.log_history[1], "scn_missing");
  // The ring runs backwards: the first line took slot 31, the second slot 30.
  EXPECT_EQ(log.log_line_color[31], 0xffff0000u);
  EXPECT_EQ(log.log_line_color[30], 0xffff0000u);

  std::string bytes = file_of(sample_scene());
  // Zeroing the first byte of the paint magic gives a file that still loads, but with a warning.
  bytes[bytes.size() - sample_scene().ground_paint_data.size() - 8] = 0;
  const fs::path file = folder / "scn_odd.sco";
  std::ofstream(file, std::ios::binary) << bytes;
  ASSERT_TRUE(open_engine_log((folder / "ruv_log.txt").string()));
  EXPECT_TRUE(load_scene_objects(file.string(), "scn_odd", scene, prop_kinds, &log, "Odd Scene"));
  engine_log().close();
  std::ifstream in(folder / "ruv_log.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find("WARNING unable to find ground_paint_saved_magic for sco file Odd Scene"), std::string::npos)
      << text;
  EXPECT_TRUE(scene.objects_loaded);
  // The warning reaches the log file but not the screen: log_history still holds only the two
  // earlier lines.
  EXPECT_EQ(log.log_history.size(), 2u);
  clear_message_log(log);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace hm
