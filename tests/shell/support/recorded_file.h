#pragma once
// A recording of data/inputs/ played into the running game of a test from
// the frame it was recorded at, so that the program's own hosts answer its
// keys and clicks while the test looks at what they did.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "shell/game_application.h"
#include "shell/support/shell_test_support.h"

namespace hm::test {

// The recording's events, and into `settings_out` when given its settings
// lines (the run's settings the caller applies). False (with a failure) when
// the file does not parse.
inline bool read_recording(const std::string& file, std::vector<recorded_input_event>& events,
                           std::vector<recorded_setting>* settings_out = nullptr) {
  const std::string text = read_text(std::string(HOOFMARCH_DATA_DIR) + "/inputs/" + file);
  std::vector<recorded_setting> own_settings;
  std::vector<recorded_setting>& settings = settings_out ? *settings_out : own_settings;
  recorded_input_error error;
  if (!parse_recorded_input(text, events, settings, error)) {
    ADD_FAILURE() << file << ":" << error.line << ": " << error.message;
    return false;
  }
  return true;
}

// Loads the recording into the application.
inline bool play_recording(game_application& app, const std::string& file) {
  std::vector<recorded_input_event> events;
  if (!read_recording(file, events)) return false;
  app.use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
  return true;
}

}  // namespace hm::test
