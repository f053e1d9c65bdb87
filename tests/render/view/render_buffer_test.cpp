// The buffer pools: growth, static append and rebuild, dynamic rewrites, the
// vertex layouts, device restores and meshes larger than the staging area.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/support/mesh_test_support.h"
#include "engine/support/resource_test_helpers.h"
#include "render/view/render_buffer.h"
#include "render/support/recording_device.h"

namespace hm {
namespace {

namespace gpu = platform::gpu;

// A mesh of n triangles, each on its own three vertices.
std::unique_ptr<mesh> triangles(int n) {
  auto m = std::make_unique<mesh>();
  for (int i = 0; i < n * 3; ++i) {
    // Each vertex sits at x equal to its own index, so reading x back from a buffer shows which
    // vertex landed at a given offset; the last test relies on this.
    const std::int32_t p = m->add_point(vec3(static_cast<float>(i), 0.0f, 0.0f));
    m->add_vertex(p, 0.0f, 0.0f, 0xFFFFFFFFu, vec3(0.0f, 0.0f, 1.0f));
  }
  // The faces share no vertices, so n triangles always take 3n buffer slots, e.g. 10 triangles
  // fill 30.
  for (int i = 0; i < n; ++i) m->add_face(i * 3, i * 3 + 1, i * 3 + 2);
  return m;
}

// Members initialise in declaration order, so gpu and stale exist before context takes the device
// pointer and the flag's address; the default sleep callback does nothing, and one test swaps it
// for a counting one.
struct RenderBufferPool : ::testing::Test {
  test::recording_gpu gpu;
  bool stale = false;
  std::vector<std::uint8_t> staging;
  buffer_fill_context context{gpu.device.get(), &stale, [](unsigned) {}};

  // Stride 36 with format 0x2000013 is the fixed-function layout traced further down (12 + 12 + 4
  // + 8); the restore gives the buffer its device object before any fill.
  render_buffer vertex_buffer(int dynamic, int capacity) {
    render_buffer b;
    b.kind = 0;
    b.stride = 36;
    b.format = 0x2000013;
    b.dynamic = dynamic;
    b.capacity = capacity;
    restore_vertex_buffers(b, *gpu.device);
    return b;
  }
};

TEST(RenderBufferGrowth, CapacityTable) {
  struct row {
    int need, logged, stored;
  };
  // Every row fits this rule: logged is the larger of need + 32 and need × 1.25, and stored is
  // that value rounded down to a multiple of 32. For example, 1000 gives 1250, stored as 1248, and
  // 10 gives 42, stored as 32.
  for (const row& r : {row{100, 132, 128}, row{1000, 1250, 1248}, row{10, 42, 32}, row{128, 160, 160}}) {
    EXPECT_EQ(grown_capacity_logged(r.need), r.logged) << r.need;
    EXPECT_EQ(grown_capacity(r.need), r.stored) << r.need;
  }
}

// Bytes a vertex of the format word takes, part by part.
std::int32_t vertex_format_stride(std::uint32_t f) {
  std::int32_t stride = 0;
  // The two position flags share one 12-byte slot, so a format that sets either of them adds 12
  // only once.
  if (f & (vertex_position_transformed | vertex_position_own)) stride += 12;
  if (f & vertex_normal) stride += 12;
  if (f & vertex_colour) stride += 4;
  if (f & vertex_colour2) stride += 4;
  if (f & vertex_texcoord) stride += 8;
  if (f & vertex_texcoord2) stride += 8;
  if (f & vertex_tangent_frame) stride += 24;
  if (f & vertex_skinning_data) stride += 32;
  return stride;
}

TEST(RenderBufferFormats, StridesMatchTheTableAndTheLayouts) {
  // The shared table is checked against this independent sum, and every layout must begin with the
  // position element.
  for (const vertex_format_info& f : vertex_formats) {
    EXPECT_EQ(vertex_format_stride(f.format_word), f.stride) << f.name;
    const auto elements = vertex_format_elements(f.format_word);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].usage, gpu::vertex_usage::position);
  }
}

TEST(RenderBufferFormats, OneTriangleIsWrittenByteExactly) {
  mesh m;
  const std::int32_t p = m.add_point(vec3(1.0f, 2.0f, 3.0f));
  m.add_vertex(p, 0.25f, 0.75f, 0xFF102030u, vec3(0.0f, 1.0f, 0.0f), 0xAABBCCDDu);
  // A face of (0, 0, 0) gives a single vertex, so the 40 bytes are exactly one vertex of format
  // 0x2000053: position 12, normal 12, two colours 8, texture coordinates 8.
  m.add_face(0, 0, 0);
  std::vector<std::uint8_t> out(40);
  write_mesh_vertices(m, out.data(), 0x2000053, 0);
  float f[10];
  std::memcpy(f, out.data(), 40);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[2], 3.0f);
  // Floats 3 to 5 are the normal, bytes 24 to 31 hold the two colours, and floats 8 and 9 are u
  // and v.
  EXPECT_FLOAT_EQ(f[4], 1.0f);  // normal y
  std::uint32_t colours[2];
  std::memcpy(colours, out.data() + 24, 8);
  EXPECT_EQ(colours[0], 0xFF102030u);
  EXPECT_EQ(colours[1], 0xAABBCCDDu);
  EXPECT_FLOAT_EQ(f[8], 0.25f);
  EXPECT_FLOAT_EQ(f[9], 0.25f);  // 1 - v
  // Shader flags with 0x18 in their low five bits draw the second colour first.
  write_mesh_vertices(m, out.data(), 0x2000053, 0x38);
  std::memcpy(colours, out.data() + 24, 4);
  EXPECT_EQ(colours[0], 0xAABBCCDDu);

  std::uint16_t indices[3];
  // The index is copied straight from the face as 16 bits, even though this mesh has only one
  // vertex.
  m.faces[0].vertex[1] = 7;
  write_mesh_indices(m, reinterpret_cast<std::uint8_t*>(indices));
  EXPECT_EQ(indices[1], 7);
}

// The skinned formats carry the point's own position (the shader moves it),
// never the drawn one, then normal, colour, texture coordinates, the tangent
// frame and the skinning record: 0x1001113 is 12 + 12 + 4 + 8 + 24 + 32 =
// 92 bytes. The format without shaders (0x2000013) takes the drawn position
// and has no second colour: 12 + 12 + 4 + 8 = 36 bytes.
TEST(RenderBufferFormats, SkinnedAndFixedFunctionVerticesInTheWritersOrder) {
  mesh m;
  const std::int32_t p = m.add_point(vec3(1.0f, 2.0f, 3.0f));
  m.add_vertex(p, 0.25f, 0.75f, 0xFF102030u, vec3(0.0f, 1.0f, 0.0f), 0xAABBCCDDu);
  m.add_face(0, 0, 0);
  // The drawn position differs from the point's own position, so the output shows which one each
  // format takes.
  m.drawn_positions = {vec3(7.0f, 8.0f, 9.0f)};
  m.tangent_frames = {{vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)}};
  vertex_skinning skin;
  const float weights[4] = {0.5f, 0.25f, 0.125f, 0.125f};
  const std::int32_t bones[4] = {3, 7, 11, 30};
  for (int i = 0; i < 4; ++i) {
    skin.weight[i] = weights[i];
    skin.bone[i] = bones[i];
    skin.bone_f[i] = static_cast<float>(bones[i]);
  }
  m.skinning = {skin};

  std::vector<std::uint8_t> out(92);
  // As floats: 0–2 position, 3–5 normal, 6 colour, 7–8 texture coordinates, 9–14 tangent frame,
  // 15–18 weights, 19–22 bones, which makes 23 floats, or 92 bytes.
  write_mesh_vertices(m, out.data(), 0x1001113, 0);
  float f[23];
  std::memcpy(f, out.data(), sizeof f);
  const float own_position[3] = {1.0f, 2.0f, 3.0f};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i], own_position[i]) << i;
  EXPECT_FLOAT_EQ(f[4], 1.0f);  // normal y
  std::uint32_t colour = 0;
  std::memcpy(&colour, out.data() + 24, 4);
  EXPECT_EQ(colour, 0xFF102030u);
  EXPECT_FLOAT_EQ(f[7], 0.25f);
  EXPECT_FLOAT_EQ(f[8], 0.25f);  // 1 - v
  const float frame[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(f[9 + i], frame[i]) << i;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(f[15 + i], weights[i]) << i;
    EXPECT_FLOAT_EQ(f[19 + i], static_cast<float>(bones[i])) << i;
  }

  // The 0xEE fill marks any byte the 36-byte format should not touch.
  std::fill(out.begin(), out.end(), std::uint8_t{0xEE});
  write_mesh_vertices(m, out.data(), 0x2000013, 0);
  std::memcpy(f, out.data(), 36);
  const float drawn_position[3] = {7.0f, 8.0f, 9.0f};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(f[i], drawn_position[i]) << i;
  std::memcpy(&colour, out.data() + 24, 4);
  EXPECT_EQ(colour, 0xFF102030u);
  EXPECT_FLOAT_EQ(f[7], 0.25f);
  EXPECT_FLOAT_EQ(f[8], 0.25f);
  EXPECT_EQ(out[36], 0xEE) << "written past the 36 bytes of the format";
}

TEST(RenderBufferFormats, ALoadedMeshGetsItsTangentFramesWhenAFormatCarriesThem) {
  // A quad (texture u along x, v along y) through the binary form: every
  // vertex's tangent is +x and its binormal +y.
  resource_manager manager;
  test::add_shader(manager, "def_shader_ffp", 0);
  test::add_material(manager, "default");
  mesh quad;
  quad.name = "quad";
  quad.material_name = "default";
  test::build_quad(quad);
  binary_writer w;
  // The quad is written and read back, so that tangent frames come from the reader's path, which
  // leaves them pending until a format asks for them.
  quad.write(w);
  const std::string bytes = test::bytes_of(w);
  binary_reader r;
  r.open_memory("quad.brf", bytes.data(), bytes.size());
  mesh loaded;
  loaded.read(r, manager);

  // A format without them leaves them unmade.
  std::vector<std::uint8_t> out(4 * 64);
  write_mesh_vertices(loaded, out.data(), 0x2000053, 0);
  EXPECT_TRUE(loaded.tangent_frames_pending);

  // The normal-map format: position, normal, two colours, texture
  // coordinates, then tangent and binormal at bytes 40 and 52.
  write_mesh_vertices(loaded, out.data(), 0x2000153, 0);
  for (int v = 0; v < 4; ++v) {
    float frames[6];
    std::memcpy(frames, out.data() + v * 64 + 40, sizeof frames);
    EXPECT_FLOAT_EQ(frames[0], 1.0f) << v;
    EXPECT_FLOAT_EQ(frames[1], 0.0f) << v;
    EXPECT_FLOAT_EQ(frames[2], 0.0f) << v;
    EXPECT_FLOAT_EQ(frames[3], 0.0f) << v;
    EXPECT_FLOAT_EQ(frames[4], 1.0f) << v;
    EXPECT_FLOAT_EQ(frames[5], 0.0f) << v;
  }
}

TEST_F(RenderBufferPool, StaticBufferAppendsBelowCapacityAndRebuildsAtIt) {
  auto a = triangles(10);  // 30 vertices
  auto b = triangles(10);
  render_buffer buf = vertex_buffer(0, 64);
  buf.queue = {a.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(buf.used, 30);
  EXPECT_EQ(a->buffers[0].start, 0);
  // The generation changes only when the buffer is rebuilt, so an unchanged value proves the fill
  // appended.
  const int generation = buf.generation;

  // 30 + 30 < 64: appended after the first mesh, which is not written again.
  buf.queue = {a.get(), b.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(buf.used, 60);
  EXPECT_EQ(b->buffers[0].start, 30);
  EXPECT_EQ(buf.generation, generation);

  // used + need == capacity exactly: rebuilt, not appended.
  auto c = triangles(1);  // 3 vertices: 60 + 3 < 64 would append; make it 4
  c->add_point(vec3());
  c->add_vertex(3, 0, 0, 0xFFFFFFFFu, vec3());
  buf.queue = {a.get(), b.get(), c.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  // Reaching capacity exactly rebuilds from 0 with a new generation; a and b are rewritten at 0
  // and 30, and c follows at 60.
  EXPECT_EQ(buf.generation, generation + 1);
  EXPECT_EQ(buf.used, 64);
  EXPECT_EQ(c->buffers[0].start, 60);
  // A rebuild within capacity leaves stale unset, so no restart is asked for.
  EXPECT_FALSE(stale);
}

TEST_F(RenderBufferPool, ChangedSwitchRewritesAMeshThatIsNotDirty) {
  auto a = triangles(2);
  render_buffer buf = vertex_buffer(0, 256);
  buf.queue = {a.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  // The recording device counts locks, and an unchanged count proves that nothing was written.
  const int locks = gpu.log->buffer_locks;
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(gpu.log->buffer_locks, locks) << "nothing to write";
  a->buffers[0].switch_written = 1;  // written under another switch
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(gpu.log->buffer_locks, locks + 1);
  // The rewrite is appended after the first copy, so used goes from 6 to 12 instead of staying at
  // 6.
  EXPECT_EQ(buf.used, 12);
}

TEST_F(RenderBufferPool, OverflowGrowsLogsAndAsksForARestart) {
  auto a = triangles(34);  // 102 vertices
  render_buffer buf = vertex_buffer(1, 0);
  buf.name = ruv_string("vdt_regular_ffp");
  buf.queue = {a.get()};
  // The fill stops with restart_fill, grows the capacity and sets stale; the caller must restore
  // the buffers before filling again, as the next lines do.
  EXPECT_EQ(fill_vertex_buffers(buf, staging, context), restart_fill);
  EXPECT_EQ(buf.capacity, 128);  // 102 + 32 = 134, stored as 128
  EXPECT_TRUE(stale);
  restore_vertex_buffers(buf, *gpu.device);
  EXPECT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(a->buffers[0].start, 0);
}

TEST_F(RenderBufferPool, EmptyDynamicBufferOfCapacityZeroIsNeitherLockedNorGrown) {
  render_buffer buf = vertex_buffer(1, 0);
  EXPECT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(gpu.log->buffer_locks, 0);
  EXPECT_EQ(buf.capacity, 0);
  EXPECT_FALSE(stale);
}

TEST_F(RenderBufferPool, RestoreInvalidatesEveryStaticMesh) {
  auto a = triangles(2);
  render_buffer buf = vertex_buffer(0, 256);
  buf.queue = {a.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  // The release stands in for a lost device; the restore then moves the generation, so the mesh's
  // recorded generation no longer matches and it is written again.
  release_vertex_buffers(buf);  // device lost
  restore_vertex_buffers(buf, *gpu.device);
  const int locks = gpu.log->buffer_locks;
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(gpu.log->buffer_locks, locks + 1) << "written again after the restore";
  EXPECT_EQ(a->buffers[0].buffer_generation, buf.generation);
}

TEST_F(RenderBufferPool, LockFailuresAreRetriedThenFatal) {
  auto a = triangles(2);
  render_buffer buf = vertex_buffer(1, 256);
  buf.queue = {a.get()};
  int sleeps = 0;
  context.sleep = [&](unsigned ms) {
    EXPECT_EQ(ms, 10u);
    ++sleeps;
  };
  // One failure fewer than lock_tries still succeeds, with a 10 ms sleep after each failed lock.
  gpu.log->failing_locks = lock_tries - 1;
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  EXPECT_EQ(sleeps, lock_tries - 1);

  gpu.log->failing_locks = lock_tries;
  // While the guard is in scope, the fatal path is expected to throw fatal_error instead of ending
  // the run.
  scoped_fatal_throw guard;
  EXPECT_THROW(fill_vertex_buffers(buf, staging, context), fatal_error);
}

TEST_F(RenderBufferPool, MeshLargerThanTheStagingAreaGoesStraightIntoTheBuffer) {
  // Dividing staging_size by the 36-byte stride gives vertices, and dividing by 3 gives triangles;
  // the extra 10 triangles put 30 vertices beyond what the staging area holds.
  const int triangles_needed = static_cast<int>(staging_size / 36 / 3) + 10;
  auto big = triangles(triangles_needed);
  auto small = triangles(1);
  const auto vertices = static_cast<int>(big->vertices.size()) + 3;
  // The capacity is the combined vertex count plus 32, so this fill never grows the buffer.
  render_buffer buf = vertex_buffer(1, vertices + 32);
  buf.queue = {small.get(), big.get()};
  ASSERT_EQ(fill_vertex_buffers(buf, staging, context), 0);
  // The big mesh follows the small mesh's 3 vertices.
  EXPECT_EQ(big->buffers[0].start, 3);
  // The last vertex of the big mesh landed where it belongs.
  void* data = nullptr;
  ASSERT_EQ(buf.vertex_buffer->lock(0, 0, gpu::lock_read_only, data), gpu::result::ok);
  float x = 0.0f;
  // The buffer's last vertex is the big mesh's last one, so its x must equal its index within that
  // mesh.
  std::memcpy(&x, static_cast<std::uint8_t*>(data) + static_cast<std::size_t>(vertices - 1) * 36, 4);
  buf.vertex_buffer->unlock();
  EXPECT_FLOAT_EQ(x, static_cast<float>(big->vertices.size() - 1));
}

}  // namespace
}  // namespace hm
