// Numbers of the readable source files: a word is a number only when all of
// it is one, and a fault says what was expected and what was found.
#include "engine/core/text/whole_number.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace hm;

TEST(WholeNumber, AWordIsANumberOnlyWhenAllOfItIsOne) {
  struct row {
    const char* word;
    bool is_float;
    float float_value;
    bool is_int;
    int int_value;
  };
  for (const row& r : {row{"12", true, 12.0f, true, 12},
                       row{"-3", true, -3.0f, true, -3},
                       row{"+7", true, 7.0f, true, 7},
                       row{"0.25", true, 0.25f, false, 0},
                       row{".5", true, 0.5f, false, 0},
                       row{"1e3", true, 1000.0f, false, 0},
                       // What a stream's >> would take the front of.
                       row{"3.8.8", false, 0.0f, false, 0},
                       row{"-3O", false, 0.0f, false, 0},
                       row{"12abc", false, 0.0f, false, 0},
                       row{"4,5", false, 0.0f, false, 0},
                       row{"+-2", false, 0.0f, false, 0},
                       row{"", false, 0.0f, false, 0},
                       row{"nan", false, 0.0f, false, 0},
                       row{"1e99", false, 0.0f, false, 0},
                       row{"2147483648", true, 2147483648.0f, false, 0}}) {
    float f = -1.0f;
    std::int32_t i = -1;
    EXPECT_EQ(read_whole_float(r.word, f), r.is_float) << r.word;
    EXPECT_EQ(f, r.is_float ? r.float_value : -1.0f) << r.word;
    EXPECT_EQ(read_whole_int(r.word, i), r.is_int) << r.word;
    EXPECT_EQ(i, r.is_int ? r.int_value : -1) << r.word;
  }
}

TEST(WholeNumber, ALineReadWordByWordSaysWhatItExpectedAndFound) {
  std::istringstream line("43 3.8.8");
  float x = 0.0f, y = 0.0f, lift = 5.0f;
  std::string fault;
  ASSERT_TRUE(next_whole_number(line, x, "x in metres", fault));
  EXPECT_EQ(x, 43.0f);
  EXPECT_FALSE(next_whole_number(line, y, "y in metres", fault));
  EXPECT_EQ(fault, "expected y in metres, found \"3.8.8\"");

  std::istringstream short_line("43");
  ASSERT_TRUE(next_whole_number(short_line, x, "x", fault));
  EXPECT_FALSE(next_whole_number(short_line, y, "y in metres", fault));
  EXPECT_EQ(fault, "expected y in metres, found nothing");
  // A number that may be left out: the end of the line leaves it as it was,
  // a word there must be a number.
  fault.clear();
  EXPECT_TRUE(next_optional_number(short_line, lift, "a lift", fault));
  EXPECT_EQ(lift, 5.0f);
  EXPECT_EQ(fault, "");
  std::istringstream with_lift("1.5 ");
  EXPECT_TRUE(next_optional_number(with_lift, lift, "a lift", fault));
  EXPECT_EQ(lift, 1.5f);
  std::istringstream bad_lift("up");
  EXPECT_FALSE(next_optional_number(bad_lift, lift, "a lift", fault));
  EXPECT_EQ(fault, "expected a lift, found \"up\"");
}
