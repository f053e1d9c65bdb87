// The world map's picture source: a good source reads, and a broken line is
// refused with its number and what was expected there and found.
#include "campaign/map/map_picture.h"

#include <gtest/gtest.h>

#include <string>

using namespace hm;

namespace {

// A picture of two squares: grass and sea.
std::string source(const std::string& heading) {
  return heading + "terrain . 3\nterrain ~ 0\nmap\n.~\nend\n";
}

}  // namespace

TEST(MapPicture, ReadsAGoodSource) {
  map_picture p;
  map_file_error error;
  ASSERT_TRUE(parse_map_picture(source("cell 2.5\norigin -4 +3\nheight ~ -0.3 # below the grass\n"), p, error))
      << error.line << ": " << error.message;
  EXPECT_EQ(p.cell, 2.5f);
  EXPECT_EQ(p.origin[0], -4.0f);
  EXPECT_EQ(p.origin[1], 3.0f);
  EXPECT_EQ(p.heights.at('~'), -0.3f);
  EXPECT_EQ(p.kinds.at('.'), 3);
  EXPECT_EQ(p.width(), 2);
}

TEST(MapPicture, RefusesANumberThatIsNotAllNumber) {
  struct row {
    const char* heading;
    int line;
    const char* message;
  };
  for (const row& r : {row{"height ~ -3O\n", 1, "height: expected a height, found \"-3O\""},
                       row{"cell 2\nheight ~\n", 2, "height: expected a height, found nothing"},
                       row{"cell 2.0.5\n", 1, "cell: expected a square's size, found \"2.0.5\""},
                       row{"cell -2\n", 1, "cell needs a positive size"},
                       row{"origin 4 y\n", 1, "origin: expected the origin's y, found \"y\""},
                       row{"terrain x 3b\n", 1, "terrain: expected a terrain kind, found \"3b\""},
                       row{"cell 2 3\n", 1, "more than the line takes: \"3\""}}) {
    map_picture p;
    map_file_error error;
    EXPECT_FALSE(parse_map_picture(source(r.heading), p, error)) << r.heading;
    EXPECT_EQ(error.line, r.line) << r.heading;
    EXPECT_EQ(error.message, r.message) << r.heading;
  }
}
