// Saving into the slot files: the paths, the backup kept across saves and
// slots, the log following the steps, a failure at any file step leaving the
// slot's old save and the backup whole and the player told (never "saved"),
// a folder flush failing after the rename logged as saved but not durable,
// and a writer killed at any step or moment leaving the slot holding the old
// save or the new one and the backup a whole file, with the next save
// clearing up what the killed one left.
#include "campaign/save/save_game.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "campaign/save/save_slots.h"
#include "tests/campaign/save/save_fixture.h"
#include "tests/campaign/support/save_bytes.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Writes a file anew: a file of the same name may share its contents with
// another name (the backup is a link), which writing in place would change too.
void write_new_file(const fs::path& p, const std::string& bytes) {
  fs::remove(p);
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SaveGameTest : public ::testing::Test {
 protected:
  SaveGameTest() {
    root = fs::temp_directory_path() / ("hm_save_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("XDG_DOCUMENTS_DIR", root.c_str(), 1);
    test::play_some(f.g, *f.c);
    target.module = "Sample";
    target.show = [this](std::string_view text, std::uint32_t colour) {
      shown.emplace_back(std::string(text), colour);
    };
  }
  ~SaveGameTest() override {
    unsetenv("XDG_DOCUMENTS_DIR");
    fs::remove_all(root);
  }

  fs::path slot(int n) const { return slot_file_path("Sample", n); }

  fs::path root;
  test::save_fixture f;
  save_target target;
  std::vector<std::pair<std::string, std::uint32_t>> shown;
};

TEST_F(SaveGameTest, SlotsLiveInTheDocumentsFolder) {
  EXPECT_EQ(slot(3), root / "Hoofmarch Savegames" / "Sample" / "sg03.sav");
  EXPECT_EQ(temporary_save_path("Sample"), root / "Hoofmarch Savegames" / "Sample" / "new_game.sav");
  EXPECT_EQ(backup_save_path("Sample"), root / "Hoofmarch Savegames" / "Sample" / "last_savegame_backup.sav");
}

// The first free slot; anything standing at a
// slot's name (a folder, a file of any kind, a link to one) keeps the slot
// taken, while a link that leads nowhere opens no file: its slot is the
// first free one when it comes first.
TEST_F(SaveGameTest, ListingTheSlotsGivesTheFirstFree) {
  struct listing_case {
    const char* what;
    std::vector<int> taken;
    std::vector<int> dangling;
    std::vector<int> linked;
    int first_free;
  };
  const listing_case cases[] = {
      {"no save folder", {}, {}, {}, 0},
      {"slots 0, 1 and 4", {0, 1, 4}, {}, {}, 2},
      {"all nine", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, -1},
      {"a link to nothing at slot 1", {0, 2}, {1}, {}, 1},
      {"a link to slot 0's file at slot 1", {0}, {}, {1}, 2},
  };
  for (const listing_case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(root);
    if (!k.taken.empty() || !k.dangling.empty()) fs::create_directories(slot(0).parent_path());
    for (int n : k.taken) {
      if (n == 1)
        fs::create_directory(slot(n));
      else
        std::ofstream(slot(n)) << "not a save";
    }
    for (int n : k.dangling) fs::create_symlink(root / "gone.sav", slot(n));
    for (int n : k.linked) fs::create_symlink(slot(0), slot(n));
    const save_slot_list list = list_save_slots("Sample");
    EXPECT_EQ(list.first_free, k.first_free);
  }
}

TEST_F(SaveGameTest, BackupHoldsThePreviousVersionOfTheSlotSavedLast) {
  // A slot with no file yet: nothing to back up, and the save succeeds.
  ASSERT_EQ(save_game(f.g, *f.c, 3, nullptr, target), 0);
  const std::string first = read_file(slot(3));
  EXPECT_EQ(first, test::save_game_bytes(f.g, *f.c, nullptr));
  EXPECT_FALSE(fs::exists(temporary_save_path("Sample")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::make_pair(std::string("ui_game_saved_successfully"), save_message_colour));

  // Slot -1 is the current slot; the backup now holds the first version.
  f.c->scalars.game_word = 99;
  ASSERT_EQ(save_game(f.g, *f.c, -1, nullptr, target), 0);
  EXPECT_EQ(read_file(backup_save_path("Sample")), first);
  const std::string second = read_file(slot(3));
  EXPECT_NE(second, first);

  // Slot 5: the backup is slot 5's previous version (none), slot 3's is gone.
  ASSERT_EQ(save_game(f.g, *f.c, 5, nullptr, target), 0);
  EXPECT_FALSE(fs::exists(backup_save_path("Sample")));
  ASSERT_EQ(save_game(f.g, *f.c, 5, nullptr, target), 0);
  EXPECT_EQ(read_file(backup_save_path("Sample")), read_file(slot(5)));
  EXPECT_EQ(read_file(slot(3)), second);
  EXPECT_EQ(f.c->scalars.current_slot, 5);
}

TEST_F(SaveGameTest, AGivenNameWinsAndBecomesTheGamesSaveName) {
  const ruv_string name("Before the siege");
  ASSERT_EQ(save_game(f.g, *f.c, 0, &name, target), 0);
  EXPECT_EQ(f.c->scalars.save_name.view(), "Before the siege");
  const std::string bytes = read_file(slot(0));
  EXPECT_NE(bytes.find("Before the siege"), std::string::npos);
}

// The engine log written since a point.
class log_since {
 public:
  log_since() : start_(engine_log().contents().size()) {}
  std::string text() const { return std::string(engine_log().contents().substr(start_)); }

 private:
  std::size_t start_;
};

// The steps of a whole save into a slot that has a file, as the log shows them.
constexpr const char* whole_save_log =
    "Saving Game...\n"
    "Creating new savegame file...\n"
    "Saving header...\n"
    "Saving game state...\n"
    "Closing new save game file...\n"
    "Backing up old file name...\n"
    "Removing old backup file.\n"
    "Renaming old savegame to backup file.\n"
    "Renaming new savegame file.\n";

TEST_F(SaveGameTest, TheLogFollowsTheStepsAndStopsAtTheFailingOne) {
  ASSERT_EQ(save_game(f.g, *f.c, 2, nullptr, target), 0);
  {
    log_since log;
    ASSERT_EQ(save_game(f.g, *f.c, 2, nullptr, target), 0);
    EXPECT_EQ(log.text(), std::string(whole_save_log) + "Savegame succeded...\n");
  }
  // The temporary file cannot be opened (a folder holds its name): nothing
  // is written, and the steps after the opening are not logged.
  fs::create_directories(temporary_save_path("Sample") / "blocked");
  const std::string before = read_file(slot(2));
  {
    log_since log;
    EXPECT_NE(save_game(f.g, *f.c, 2, nullptr, target), 0);
    EXPECT_EQ(log.text(), "Saving Game...\nCreating new savegame file...\nSavegame failed...\n");
  }
  EXPECT_EQ(read_file(slot(2)), before);
  EXPECT_EQ(shown.back(), std::make_pair(std::string(save_error_message), save_error_colour));
}

// The disk's steps, the n-th of which fails (counting from 0).
class failing_ops final : public save_file_ops {
 public:
  explicit failing_ops(int fail_at) : fail_at_(fail_at) {}
  bool make_folders(const fs::path& p) override { return step("make_folders") && save_file_ops::make_folders(p); }
  bool open(const fs::path& p) override { return step("open") && save_file_ops::open(p); }
  bool write(const char* d, std::size_t n) override {
    if (!step("write")) {
      // A short write: part of the bytes went out.
      save_file_ops::write(d, n / 2);
      return false;
    }
    return save_file_ops::write(d, n);
  }
  bool sync() override { return step("sync") && save_file_ops::sync(); }
  bool close() override {
    const bool closed = save_file_ops::close();
    return step("close") && closed;
  }
  bool remove(const fs::path& p) override { return step("remove") && save_file_ops::remove(p); }
  bool link(const fs::path& a, const fs::path& b) override { return step("link") && save_file_ops::link(a, b); }
  bool rename(const fs::path& a, const fs::path& b) override {
    return step("rename") && save_file_ops::rename(a, b);
  }
  bool sync_folder(const fs::path& p) override { return step("sync_folder") && save_file_ops::sync_folder(p); }
  int steps = 0;
  std::string failed;

 private:
  bool step(const char* what) {
    if (steps++ != fail_at_) return true;
    failed = what;
    return false;
  }
  int fail_at_;
};

// Adds parties with long names, so that the save takes several pieces to write.
void add_parties(campaign_game& c, int count, char fill) {
  for (int i = 0; i < count; ++i) {
    const std::int32_t id = c.state.parties.take_free_party();
    party& p = *c.state.parties.get_party_by_id(id);
    p.reset();
    p.identifier = ruv_string("p_extra");
    p.name = ruv_string(std::string(200, fill));
  }
}

struct save_versions {
  std::string older, old, next;
};

// Two saves into the slot (the backup then holds the first), and the bytes
// of a bigger game, whose save takes several pieces to write.
save_versions save_twice_then_grow(test::save_fixture& f, const save_target& target, int slot, int parties) {
  save_versions v;
  EXPECT_EQ(save_game(f.g, *f.c, slot, nullptr, target), 0);
  v.older = read_file(slot_file_path("Sample", slot));
  f.c->scalars.game_word += 1;
  EXPECT_EQ(save_game(f.g, *f.c, slot, nullptr, target), 0);
  v.old = read_file(slot_file_path("Sample", slot));
  EXPECT_TRUE(read_file(backup_save_path("Sample")) == v.older);
  add_parties(*f.c, parties, 'n');
  v.next = test::save_game_bytes(f.g, *f.c, nullptr);
  return v;
}

TEST_F(SaveGameTest, AFailureAtAnyStepKeepsTheOldSaveWholeAndIsNeverReportedAsSaved) {
  const fs::path backup = backup_save_path("Sample");
  const fs::path staged = staged_backup_path("Sample");
  const auto [older_save, old_save, new_save] = save_twice_then_grow(f, target, 2, 600);
  ASSERT_GT(new_save.size(), 2 * save_write_piece);
  for (int fail_at = 0;; ++fail_at) {
    shown.clear();
    failing_ops ops(fail_at);
    log_since log;
    const int result = save_game(f.g, *f.c, 2, nullptr, target, ops);
    SCOPED_TRACE("step " + std::to_string(fail_at) + " " + ops.failed);
    const std::string now = read_file(slot(2));
    const std::string kept = read_file(backup);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(fs::exists(temporary_save_path("Sample")));
    EXPECT_FALSE(fs::exists(staged));
    // The backup is always a whole file: the one before, or the slot's old save.
    EXPECT_TRUE(kept == older_save || kept == old_save) << kept.size() << " bytes";
    if (result != 0) {
      EXPECT_TRUE(now == old_save);
      EXPECT_EQ(shown[0], std::make_pair(std::string(save_error_message), save_error_colour));
      EXPECT_TRUE(log.text().ends_with("Savegame failed...\n"));
    } else {
      EXPECT_TRUE(now == new_save);
      EXPECT_EQ(shown[0].first, "ui_game_saved_successfully");
      EXPECT_TRUE(log.text().ends_with("Savegame succeded...\n"));
      // Only a failed step of the backup leaves the one before it.
      if (ops.failed.empty() || ops.failed == "sync_folder") {
        EXPECT_TRUE(kept == old_save);
      }
    }
    // The last step is the flush of the folder after the rename: the slot
    // holds the new save, which the log says is saved but not yet durable.
    const bool durable_line = log.text().find(save_not_durable_message) != std::string::npos;
    const bool folder_sync_failed_last = ops.failed == "sync_folder" && fail_at == ops.steps - 1;
    EXPECT_EQ(durable_line, folder_sync_failed_last);
    if (folder_sync_failed_last) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(log.text().ends_with(std::string(save_not_durable_message) + "\nSavegame succeded...\n"));
    }
    // Put the old save and its backup back for the next step.
    write_new_file(slot(2), old_save);
    write_new_file(backup, older_save);
    if (fail_at >= ops.steps) break;  // no step failed: every step was tried
  }
}

// A save killed at each of its steps in turn (a write half done): the slot
// holds the old save or the new one, the backup the one before or the slot's
// old save, and the next save takes up whatever the killed one left behind.
TEST_F(SaveGameTest, ASaveKilledAtAnyStepLeavesBothFilesWholeAndTheNextSaveClearsUp) {
  const fs::path backup = backup_save_path("Sample");
  const fs::path staged = staged_backup_path("Sample");
  const auto [older_save, old_save, new_save] = save_twice_then_grow(f, target, 6, 400);
  ASSERT_GT(new_save.size(), save_write_piece);
  constexpr int killed_status = 42;
  int kills = 0;
  for (int die_at = 0;; ++die_at) {
    write_new_file(slot(6), old_save);
    write_new_file(backup, older_save);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The process ends at the step, as a kill would end it: nothing after
      // runs, no file is closed or removed.
      class dying_ops final : public save_file_ops {
       public:
        explicit dying_ops(int at) : at_(at) {}
        bool make_folders(const fs::path& p) override { return live() && save_file_ops::make_folders(p); }
        bool open(const fs::path& p) override { return live() && save_file_ops::open(p); }
        bool write(const char* d, std::size_t n) override {
          if (!live(false)) {
            save_file_ops::write(d, n / 2);
            ::_exit(killed_status);
          }
          return save_file_ops::write(d, n);
        }
        bool sync() override { return live() && save_file_ops::sync(); }
        bool close() override { return live() && save_file_ops::close(); }
        bool remove(const fs::path& p) override { return live() && save_file_ops::remove(p); }
        bool link(const fs::path& a, const fs::path& b) override { return live() && save_file_ops::link(a, b); }
        bool rename(const fs::path& a, const fs::path& b) override { return live() && save_file_ops::rename(a, b); }
        bool sync_folder(const fs::path& p) override { return live() && save_file_ops::sync_folder(p); }

       private:
        bool live(bool die = true) {
          if (step_++ != at_) return true;
          if (die) ::_exit(killed_status);
          return false;
        }
        int at_;
        int step_ = 0;
      } ops(die_at);
      save_target quiet;
      quiet.module = "Sample";
      ::_exit(save_game(f.g, *f.c, 6, nullptr, quiet, ops) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    SCOPED_TRACE("killed at step " + std::to_string(die_at));
    const std::string now = read_file(slot(6));
    const std::string kept = read_file(backup);
    EXPECT_TRUE(now == old_save || now == new_save) << now.size() << " bytes";
    EXPECT_TRUE(kept == older_save || kept == old_save) << kept.size() << " bytes";
    // Once the slot holds the new save, the backup holds its old one.
    if (now == new_save) {
      EXPECT_TRUE(kept == old_save);
    }
    if (WEXITSTATUS(status) != killed_status) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(now == new_save);
      break;
    }
    ++kills;
    // The next save, over whatever was left behind.
    ASSERT_EQ(save_game(f.g, *f.c, 6, nullptr, target), 0);
    EXPECT_TRUE(read_file(slot(6)) == new_save);
    EXPECT_TRUE(read_file(backup) == now);
    EXPECT_FALSE(fs::exists(temporary_save_path("Sample")));
    EXPECT_FALSE(fs::exists(staged));
  }
  // Folders, the temporary file's steps, the backup's and the rename's.
  EXPECT_GE(kills, 10);
}

TEST_F(SaveGameTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewSave) {
  ASSERT_EQ(save_game(f.g, *f.c, 1, nullptr, target), 0);
  const std::string old_save = read_file(slot(1));
  add_parties(*f.c, 1000, 'k');
  const std::string new_save = test::save_game_bytes(f.g, *f.c, nullptr);
  // How long a save takes here, to spread the kills over it.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(save_game(f.g, *f.c, 4, nullptr, target), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  int saw_old = 0;
  int saw_new = 0;
  const int kills = 40;
  for (int k = 0; k < kills; ++k) {
    // Slot 1 holds the old save before each kill, the backup an older one.
    write_new_file(slot(1), old_save);
    write_new_file(backup_save_path("Sample"), "older");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      save_target quiet;
      quiet.module = "Sample";
      const int r = save_game(f.g, *f.c, 1, nullptr, quiet);
      ::_exit(r == 0 ? 0 : 1);
    }
    // The last writer runs to its end, whatever the machine's load.
    if (k + 1 < kills) {
      std::this_thread::sleep_for(whole * k / (kills / 2));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = read_file(slot(1));
    ASSERT_TRUE(now == old_save || now == new_save) << "kill " << k << ": " << now.size() << " bytes";
    const std::string kept = read_file(backup_save_path("Sample"));
    ASSERT_TRUE(kept == "older" || kept == old_save) << "kill " << k << ": " << kept.size() << " bytes";
    (now == old_save ? saw_old : saw_new)++;
  }
  // Early kills leave the old save; the writer left to finish, the new.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
}

}  // namespace
}  // namespace hm
