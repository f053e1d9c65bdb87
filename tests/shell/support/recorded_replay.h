#pragma once
// Recorded input replayed by the built game, headless with seed 3, in a home
// of its own: the settings, configuration and documents folders lie under it,
// so a replay never reads or writes the user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/support/shell_test_support.h"

namespace hm::test {

class recorded_replay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  }
  std::string env() const {
    return "XDG_DATA_HOME=" + (home.path() / "xdg").string() + " XDG_CONFIG_HOME=" +
           (home.path() / "config").string() + " XDG_DOCUMENTS_DIR=" + (home.path() / "documents").string();
  }
  // Replays the input file and returns the game's log. Each recording was
  // made as a player's first game: a new game takes the first free save slot,
  // so the games saved by the recordings before would move it on and, once
  // all nine slots were taken, leave it none.
  std::string replay_input(const std::filesystem::path& input) {
    std::filesystem::remove_all(home.path() / "documents" / "Hoofmarch Savegames");
    EXPECT_EQ(run_program(env(), "--data " + home.data().string() + " --headless --seed 3 --input " + input.string()),
              0)
        << input;
    return read_text(home.log_file());
  }
  temp_home home;
};

}  // namespace hm::test
