// The terrain code as a developer meets it in the terrain generator opened
// from the map's bar (terrain_code_paste.txt): Paste takes a code from the
// clipboard into every field and control, the code text shows what was
// pasted, Copy puts that text back on the clipboard, and Generate Terrain
// builds the pasted terrain and looks at its middle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/resource/resource_manager.h"
#include "platform/window/window.h"
#include "render/terrain/terrain_generator.h"
#include "screens/terrain/terrain_gen_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class TerrainCode : public test::recorded_outcome {};

// A code worked out field by field, its words from the last (5) to the
// first (0), as a person might type it (the other prefix, capital digits):
// - word 0: terrain seed 4660 (0x1234);
// - word 1: river seed 16, and deep water (bit 63, the word's top bit);
// - word 2: flora seed 0;
// - word 3: size x 300 (bits 96-105), size y 200 (106-115): 300 + 200 x 1024
//   = 0x3212C; shade occluded (126) and place river (127): 0xC003212C;
// - word 4: valley 40 (128-134), hill height 60 (135-141), ruggedness 50
//   (142-148), vegetation 70 (149-155), region 11, "Forest" (156-159):
//   40 + 60 x 2^7 + 50 x 2^14 + 70 x 2^21 + 11 x 2^28 = 0xB8CC9E28;
// - word 5: region detail 2, "4 meters" (160-161), disable grass 1 (162-163).
const std::string pasted = "0X00000006B8CC9E28C003212C000000008000001000001234";

TEST_F(TerrainCode, APastedCodeSetsEveryControlAndCopiesBackAsPasted) {
  auto* gen = dynamic_cast<terrain_gen_window*>(g_window_manager.window(window_id::terrain_generator));
  ASSERT_NE(gen, nullptr);
  // The screen as it stood on its last frame before Close.
  std::vector<std::string> shown;  // each text the code line showed, in turn
  std::string captions, region, detail, generated;
  float sliders[6] = {};
  float target[2] = {-1.0f, -1.0f};
  const auto watch = [&] {
    if (g_window_manager.top() != gen || !gen->code_text || !gen->place_river_box) return;
    const std::string text(gen->code_text->text.view());
    if (shown.empty() || shown.back() != text) shown.push_back(text);
    captions.clear();
    for (widget* box : {gen->shade_occluded_box, gen->place_river_box, gen->disable_grass_box, gen->deep_water_box})
      captions += std::string(box->text.view()) + ";";
    const slider* s[6] = {gen->size_x_slider,  gen->size_y_slider,     gen->hill_slider,
                          gen->valley_slider, gen->ruggedness_slider, gen->vegetation_slider};
    for (int i = 0; i < 6; ++i) sliders[i] = s[i]->get_float_value();
    region = std::to_string(gen->region_list->get_value());
    detail = std::to_string(gen->detail_list->get_value());
    if (!gen->generated) return;
    generated = g_terrain_generator.code.to_string();
    target[0] = gen->target_x;
    target[1] = gen->target_y;
  };
  const auto put_on_clipboard = [] { ASSERT_TRUE(platform::set_clipboard_text(pasted)); };
  ASSERT_TRUE(replay("terrain_code_paste.txt", watch, put_on_clipboard));
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map) << "Close leads back to the map";

  // The text shows the code the screen opened with, the paste unchanged (which
  // Copy hands on), then the code the terrain was generated from.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1], pasted);
  EXPECT_EQ(shown[2], generated);
  std::string copied;
  ASSERT_TRUE(platform::get_clipboard_text(copied));
  EXPECT_EQ(copied, pasted);

  // Every field from the code; shade occluded from the device, not its bit.
  const bool shaders = g_resource_manager.pixel_shaders_in_use();
  const terrain_fields& f = gen->fields;
  EXPECT_EQ(f.terrain_seed, 4660);
  EXPECT_EQ(f.river_seed, 16);
  EXPECT_EQ(f.flora_seed, 0);
  EXPECT_EQ(f.deep_water, 1);
  EXPECT_EQ(f.size_x, 300.0f);
  EXPECT_EQ(f.size_y, 200.0f);
  EXPECT_EQ(f.place_river, 1);
  EXPECT_EQ(f.shade_occluded, shaders ? 0 : 1);
  EXPECT_FLOAT_EQ(f.valley, 0.4f);
  EXPECT_EQ(f.hill_height, 60.0f);
  EXPECT_EQ(f.ruggedness, 50);
  EXPECT_FLOAT_EQ(f.vegetation, 0.7f);
  EXPECT_EQ(f.region_type, 11);
  EXPECT_EQ(f.region_detail, 2);
  EXPECT_EQ(f.disable_grass, 1);

  // The controls: captions in the order shade occluded, place river, disable
  // grass, deep water; sizes (field - 140) / 700, hill height (60 - 10) x
  // 0.01, valley and vegetation as they are, ruggedness 50 x 0.01; "Forest"
  // the fifth entry of the terrain list.
  EXPECT_EQ(captions, std::string(shaders ? "Disabled;" : "Enabled;") + "Enabled;Enabled;Enabled;");
  EXPECT_NEAR(sliders[0], 160.0f / 700.0f, 1e-5f);
  EXPECT_NEAR(sliders[1], 60.0f / 700.0f, 1e-5f);
  EXPECT_NEAR(sliders[2], 0.5f, 1e-5f);
  EXPECT_NEAR(sliders[3], 0.4f, 1e-5f);
  EXPECT_NEAR(sliders[4], 0.5f, 1e-5f);
  EXPECT_NEAR(sliders[5], 0.7f, 1e-5f);
  EXPECT_EQ(region, "4");
  EXPECT_EQ(detail, "2");

  // Generated from the fields written back: the pasted words, the shade bit
  // (126, bit 30 of word 3) as the device has it.
  const std::string word_3 = shaders ? "8003212c" : "c003212c";
  EXPECT_EQ(generated, "0x00000006b8cc9e28" + word_3 + "000000008000001000001234");
  // The camera looks at the middle of a 300 x 200 terrain.
  EXPECT_EQ(target[0], 150.0f);
  EXPECT_EQ(target[1], 100.0f);
}

}  // namespace
