#pragma once
// Recorded input replayed by the built game, headless with seed 3, in a home
// of its own: the settings, configuration and documents folders lie under it,
// so a replay never reads or writes the user's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/support/shell_test_support.h"

namespace hm::test {

class recorded_replay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  }
  std::string env() const {
    return home.env();
  }
  // Replays the input file and returns the game's log. Each recording was
  // made as a player's first game: a new game takes the first free save slot,
  // so the games saved by the recordings before would move it on and, once
  // all nine slots were taken, leave it none.
  //
  // The data folder is read-only while the game plays, as an installed
  // game's is, and nothing in it may change, but for the scene files the
  // scene editor saves into the module's scene folder.
  std::string replay_input(const std::filesystem::path& input) {
    std::filesystem::remove_all(home.path() / "documents" / "Hoofmarch Savegames");
    const std::filesystem::path scenes = home.data() / "Modules" / "Sample" / "SceneObj";
    const auto saved_scene = [&scenes](const std::filesystem::path& p) {
      return p.parent_path() == scenes && p.extension() == ".sco";
    };
    const std::vector<std::string> before = folder_snapshot(home.data(), saved_scene);
    set_read_only(home.data(), true, scenes);
    const int status =
        run_program(env(), "--data " + home.data().string() + " --headless --seed 3 --input " + input.string());
    set_read_only(home.data(), false);
    EXPECT_EQ(status, 0) << input;
    EXPECT_EQ(snapshot_changes(before, folder_snapshot(home.data(), saved_scene)), "")
        << input << ": the data folder was written";
    return read_text(home.log_file());
  }
  temp_home home;
};

// Each line is looked for in the log after the one before it.
inline void expect_lines_in_order(const std::string& log, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of:\n" << log;
    at = found + line.size();
  }
}

}  // namespace hm::test
