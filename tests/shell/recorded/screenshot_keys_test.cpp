// Ctrl+Insert pressed on the first menu, played from
// data/inputs/screenshot_keys.txt in this process as a headless run plays
// it: each press saves the frame on the screen as a BMP file in the module's
// screenshot folder of the documents folder, numbered past every file
// already there, and the message line names the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/shell_test_support.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

// Drawn in an offscreen window of the headless run's size, so that the
// picture holds the menu.
class RecordedScreenshot : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_offscreen_game(1904, 1010); }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }
};

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// A shot taken, with the frame on the device as the shot was taken.
struct shot {
  std::filesystem::path file;
  std::vector<std::uint32_t> drawn;
};

TEST_F(RecordedScreenshot, CtrlInsertSavesTheFrameShownUnderTheNextFreeNumberAndNamesTheFile) {
  const std::filesystem::path folder = home->path() / "documents" / "Hoofmarch Screenshots" / "Sample";
  // Two pictures of an earlier run are kept: the new ones take 3 and 4.
  const std::string earlier = "not a picture of this run";
  std::vector<shot> shots;
  std::vector<std::string> said;
  const std::uint32_t width = app->back_buffer().width;
  const std::uint32_t height = app->back_buffer().height;
  ASSERT_GT(width, 0u);
  ASSERT_TRUE(replay(
      "screenshot_keys.txt",
      [&] {
        for (const ruv_string& line : g_ui_manager.messages.log_history) said.emplace_back(line.view());
        g_ui_manager.messages.log_history.clear();
        for (int n = 1; n <= 5; ++n) {
          const std::filesystem::path f = folder / ("hoofmarch" + std::to_string(n) + ".bmp");
          if (n <= 2 || !std::filesystem::exists(f)) continue;
          bool known = false;
          for (const shot& s : shots) known = known || s.file == f;
          if (known) continue;
          // The frame just drawn is still on the device.
          shot s{f, {}};
          EXPECT_EQ(app->device->read_back_buffer(0, 0, width, height, s.drawn), platform::gpu::result::ok);
          shots.push_back(std::move(s));
        }
      },
      [&] {
        std::filesystem::create_directories(folder);
        for (const char* name : {"hoofmarch1.bmp", "hoofmarch2.bmp"}) std::ofstream(folder / name) << earlier;
        g_ui_manager.messages.log_history.clear();
      }));

  EXPECT_EQ(test::read_text(folder / "hoofmarch1.bmp"), earlier);
  EXPECT_EQ(test::read_text(folder / "hoofmarch2.bmp"), earlier);
  ASSERT_EQ(shots.size(), 2u) << "one picture for each of the two presses";
  EXPECT_EQ(shots[0].file.filename(), "hoofmarch3.bmp");
  EXPECT_EQ(shots[1].file.filename(), "hoofmarch4.bmp");
  EXPECT_FALSE(std::filesystem::exists(folder / "hoofmarch5.bmp"));

  // 24-bit rows of 1904 x 3 = 5712 bytes (already a multiple of four),
  // bottom row first, after the 14 + 40 bytes of the two headers.
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  for (const shot& s : shots) {
    SCOPED_TRACE(s.file.filename().string());
    const std::string bytes = test::read_text(s.file);
    ASSERT_EQ(bytes.size(), 54u + static_cast<std::size_t>(row) * height);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(u32_at(bytes, 2), bytes.size());
    EXPECT_EQ(u32_at(bytes, 10), 54u);
    EXPECT_EQ(u32_at(bytes, 18), width);
    EXPECT_EQ(u32_at(bytes, 22), height);
    ASSERT_EQ(s.drawn.size(), static_cast<std::size_t>(width) * height);
    // Every pixel is the one drawn: blue, green, red, from the bottom row up.
    int differing = 0;
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t at = 54u + static_cast<std::size_t>(height - 1 - y) * row + x * 3u;
        const std::uint32_t rgb = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16 |
                                  static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8 |
                                  static_cast<std::uint8_t>(bytes[at]);
        differing += rgb != (s.drawn[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu) ? 1 : 0;
      }
    EXPECT_EQ(differing, 0);
  }
  // The first menu is in the picture, not an empty screen.
  std::vector<std::uint32_t> colours;
  for (std::uint32_t p : shots[0].drawn) {
    bool seen = false;
    for (std::uint32_t c : colours) seen = seen || c == (p & 0xFFFFFFu);
    if (!seen) colours.push_back(p & 0xFFFFFFu);
    if (colours.size() > 16) break;
  }
  EXPECT_GT(colours.size(), 16u);

  // The message line names each file, whole (a long path runs on over more
  // than one line of the log).
  std::string told;
  for (const std::string& line : said) told += line;
  for (const shot& s : shots) {
    std::string want = "Screenshot saved to " + s.file.string();
    std::string squeezed;
    for (char c : want)
      if (c != ' ') squeezed += c;
    std::string told_squeezed;
    for (char c : told)
      if (c != ' ') told_squeezed += c;
    EXPECT_NE(told_squeezed.find(squeezed), std::string::npos) << told;
  }
}

}  // namespace
