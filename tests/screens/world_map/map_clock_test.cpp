// The time of day on the world map's bar: each part of the day begins at its
// hour, and the last hour before midnight is midnight again.
#include <gtest/gtest.h>

#include <string>

#include "screens/world_map/world_map_window.h"

namespace {

TEST(MapClock, PartOfTheDayByHour) {
  struct hour_case {
    float hour;
    const char* key;
  };
  const hour_case cases[] = {
      {0.0f, "ui_midnight"},         {0.99f, "ui_midnight"},      {1.0f, "ui_late_night"},
      {3.99f, "ui_late_night"},      {4.0f, "ui_dawn"},           {6.0f, "ui_early_morning"},
      {8.0f, "ui_morning"},          {11.0f, "ui_noon"},          {13.0f, "ui_afternoon"},
      {16.0f, "ui_late_afternoon"},  {18.0f, "ui_dusk"},          {20.0f, "ui_evening"},
      {22.99f, "ui_evening"},        {23.0f, "ui_midnight"},      {23.5f, "ui_midnight"},
  };
  for (const hour_case& k : cases) EXPECT_EQ(std::string(hm::time_of_day_key(k.hour)), k.key) << k.hour;
}

}  // namespace
