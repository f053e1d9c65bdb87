// The texture detail lowered in a battle's video options
// (texture_detail_lowest.txt): Done releases the textures loaded from files
// and loads them again at the new detail, each losing the top levels its
// hash asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/resource/records/texture_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/ruv_config.h"
#include "platform/gpu/resources.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

struct size_seen {
  std::uint32_t width = 0, height = 0;
};

// Frame 0's size of every texture loaded from a file, by name.
std::map<std::string, size_seen> file_texture_sizes() {
  std::map<std::string, size_seen> out;
  for (texture* t : g_resource_manager.textures) {
    if (t->kind != texture::kind_file || t->frames.empty() || t->frames[0] == nullptr) continue;
    const auto* frame = static_cast<const platform::gpu::texture*>(t->frames[0]);
    out[t->name.c_str()] = {frame->width(), frame->height()};
  }
  return out;
}

class TextureDetail : public test::recorded_outcome {};

// Ids are given as the textures register (1 up, in the order of the core
// resources); a texture's hash is byte (id + 0x4AE3) & 255 of the engine's
// noise permutation, & 15. At detail 50 a texture skips its top level when
// 50 x 0.013333334 > hash x 0.0625 (hash 0 to 10); at 10 it skips two when
// 15 x 0.04 > hash x 0.0625 (hash 0 to 9) and one otherwise. The no-reduction
// flag (2) keeps every level. The sample's files: font 512 x 512, shadow
// 32 x 32, the grounds and water 64 x 64, each with its mip levels.
TEST_F(TextureDetail, LoweredDetailReloadsEachFileTextureAtItsNewSize) {
  std::map<std::string, size_seen> before;
  std::int32_t detail_in_play = -1;
  const auto watch = [&before, &detail_in_play] {
    if (before.empty() && g_window_manager.top_id() == window_id::video_options) before = file_texture_sizes();
    detail_in_play = g_ruv_config.texture_detail;
  };
  ASSERT_TRUE(replay("texture_detail_lowest.txt", watch));
  EXPECT_EQ(detail_in_play, 10) << "the slider's left end";
  const std::map<std::string, size_seen> after = file_texture_sizes();

  struct row {
    const char* name;
    int id;
    std::uint32_t at_50, at_10;  // width = height
  };
  const row rows[] = {
      {"font.dds", 2, 512, 512},          // flag 2: never reduced
      {"shadow.dds", 5, 16, 8},           // P[232] = 215, hash 7
      {"ground_grass.dds", 13, 32, 16},   // P[240] = 48, hash 0
      {"ground_path.dds", 14, 32, 32},    // P[241] = 186, hash 10: one level at both
      {"ground_stone.dds", 18, 64, 32},   // P[245] = 222, hash 14: none at 50
      {"water.dds", 21, 64, 32},          // P[248] = 78, hash 14
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const texture* t = g_resource_manager.get_texture(ruv_string(r.name));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, r.id);
    ASSERT_TRUE(before.count(r.name) && after.count(r.name));
    EXPECT_EQ(before.at(r.name).width, r.at_50);
    EXPECT_EQ(before.at(r.name).height, r.at_50);
    EXPECT_EQ(after.at(r.name).width, r.at_10);
    EXPECT_EQ(after.at(r.name).height, r.at_10);
  }
  // Every file texture is loaded again, none left without its frames.
  EXPECT_EQ(after.size(), before.size());
}

}  // namespace
