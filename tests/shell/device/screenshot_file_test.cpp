// The screenshot files: their folder and the numbers that never replace an
// earlier picture.
#include "shell/device/screenshot_file.h"
#include "shell/launcher/launcher_picture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <vector>
#include <limits>

namespace fs = std::filesystem;
using namespace hm;

namespace {

class ScreenshotFiles : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hoofmarch_shots_XXXXXX";
    root = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

}  // namespace

TEST_F(ScreenshotFiles, TheModuleFolderIsMadeInTheDocumentsFolder) {
  const fs::path folder = screenshot_folder(root / "Documents", "Sample");
  EXPECT_EQ(folder, root / "Documents" / "Hoofmarch Screenshots" / "Sample");
  EXPECT_TRUE(fs::is_directory(folder));
  // Again: the folder is there already.
  EXPECT_EQ(screenshot_folder(root / "Documents", "Sample"), folder);
  // A file where the folder should be.
  std::ofstream(root / "blocked") << "x";
  EXPECT_TRUE(screenshot_folder(root / "blocked", "Sample").empty());
}

TEST_F(ScreenshotFiles, NumbersSkipEveryExistingPicture) {
  for (const char* name : {"hoofmarch1.bmp", "hoofmarch2.bmp", "hoofmarch4.bmp"}) std::ofstream(root / name) << "x";
  std::int32_t counter = 0;
  EXPECT_EQ(next_screenshot_file(root, counter), root / "hoofmarch3.bmp");
  EXPECT_EQ(counter, 3);
  // Nothing was written at 3: the counter has moved on anyway, and 4 is taken.
  EXPECT_EQ(next_screenshot_file(root, counter), root / "hoofmarch5.bmp");
  EXPECT_EQ(counter, 5);
  // The last number, then none.
  counter = std::numeric_limits<std::int32_t>::max() - 1;
  EXPECT_EQ(next_screenshot_file(root, counter), root / "hoofmarch2147483647.bmp");
  EXPECT_TRUE(next_screenshot_file(root, counter).empty());
}

// The picture is a 24-bit Windows bitmap: rows from the bottom, each padded to
// four bytes, the colours as the back buffer had them.
TEST_F(ScreenshotFiles, ThePictureIsAnUncompressedBitmapOfTheFrame) {
  // 3 x 2, so that each row needs three bytes of padding.
  const std::vector<std::uint32_t> argb = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                           0xFF102030u, 0xFFFFFFFFu, 0xFF000000u};
  const fs::path file = root / "hoofmarch1.bmp";
  ASSERT_TRUE(write_argb_bmp(file.string(), 3, 2, argb));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 14u + 40u + 2u * 12u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[28], 24);  // bits a pixel
  // The bottom row first, blue, green, red.
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 54, bytes.begin() + 66)),
            (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  launcher_picture read;
  std::string error;
  ASSERT_TRUE(read_bmp(bytes.data(), bytes.size(), read, error)) << error;
  ASSERT_EQ(read.pixels.size(), argb.size());
  for (std::size_t i = 0; i < argb.size(); ++i) EXPECT_EQ(read.pixels[i], argb[i]) << i;
  // Nothing to write, or a folder where the file should be.
  EXPECT_FALSE(write_argb_bmp((root / "none.bmp").string(), 0, 2, {}));
  EXPECT_FALSE(write_argb_bmp((root / "short.bmp").string(), 3, 2, {0xFF000000u}));
  EXPECT_FALSE(write_argb_bmp(root.string(), 3, 2, argb));
}
