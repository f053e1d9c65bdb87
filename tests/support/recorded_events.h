#pragma once
// A recorded input file's events alone, for tests whose recordings set
// nothing: its settings lines are read (and checked) and left aside.
#include <string_view>
#include <vector>

#include "engine/app/recorded_input.h"

namespace hm::test {

inline bool parse_recorded_events(std::string_view text, std::vector<recorded_input_event>& out,
                                  recorded_input_error& error) {
  std::vector<recorded_setting> settings;
  return parse_recorded_input(text, out, settings, error);
}

}  // namespace hm::test
