/*
 * Tests settings_store against real files in a temporary folder: values set in memory are written
 * by save as "key = value" lines, read back by load and compared as whole maps. The cases cover
 * escaping that keeps every entry on one line, a missing file loading as empty, hand-edited files,
 * and read_setting and write_setting, whose file path comes from XDG_CONFIG_HOME or HOME as set
 * through scoped_env.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/support/temp_folder.h"

namespace hm::platform {
namespace {
namespace fs = std::filesystem;
using testing::read_bytes;
using testing::scoped_env;
using testing::temp_folder;

// Counts the entries in a folder, so a test can show that save leaves nothing beside the settings
// file.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(settings_store, values_round_trip_through_the_file) {
  temp_folder tmp;
  const fs::path file = tmp.path() / "Hoofmarch" / "settings.txt";  // folder made on save
  settings_store store(file);
  store.set("last_module", "Native");
  store.set("module_system_folder", "C:\\Games\\Hoofmarch\\Modules\\");
  ASSERT_TRUE(store.save());
  // Each backslash is written doubled in the file, so C:\Games becomes C:\\Games; the C++ literal
  // here doubles each of those again.
  EXPECT_EQ(read_bytes(file),
            "last_module = Native\n"
            "module_system_folder = C:\\\\Games\\\\Hoofmarch\\\\Modules\\\\\n");

  // Padding spaces, separators, a hash, a literal backslash-n, a NUL byte (kept by the length-8
  // constructor) and UTF-8 bytes must all come back unchanged.
  const std::string odd_values[] = {"", " leading and trailing ", "a = b = c", "# not a comment",
                                    "\\n is not a line break", std::string("nul\0byte", 8), "\xc3\xa9t\xc3\xa9"};
  for (std::size_t i = 0; i < std::size(odd_values); ++i) store.set("odd_" + std::to_string(i), odd_values[i]);
  store.set("last_module", "Changed");
  ASSERT_TRUE(store.save());

  settings_store reread(file);
  ASSERT_TRUE(reread.load());
  EXPECT_EQ(reread.values(), store.values());
  EXPECT_EQ(reread.get("last_module"), "Changed");
  EXPECT_EQ(reread.get("no_such_key"), std::nullopt);
  EXPECT_EQ(files_in(file.parent_path()), 1u);  // no temporary file left behind
}

TEST(settings_store, line_breaks_in_values_and_keys_cannot_break_the_file) {
  temp_folder tmp;
  const fs::path file = tmp.path() / "settings.txt";
  settings_store store(file);
  store.set("last_module", "one\nlast_module = hacked\r\nmodule_system_folder = x\r");
  store.set("key = with\nbreak #", "v");
  store.set("module_system_folder", "ends with backslash\\");
  ASSERT_TRUE(store.save());

  const std::string text = *read_bytes(file);
  // Three entries give exactly three newlines: the CR and LF inside the value and key are escaped,
  // so none starts a line of its own or adds a second last_module.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  settings_store reread(file);
  ASSERT_TRUE(reread.load());
  EXPECT_EQ(reread.values(), store.values());
}

TEST(settings_store, a_missing_file_is_empty_and_an_unreadable_one_fails) {
  temp_folder tmp;
  settings_store missing(tmp.path() / "nowhere" / "settings.txt");
  EXPECT_TRUE(missing.load());
  EXPECT_TRUE(missing.values().empty());
  EXPECT_EQ(missing.get("last_module"), std::nullopt);

  // A folder where the file should be makes load fail, unlike the missing file above, which loads
  // as empty.
  const fs::path folder_in_the_way = tmp.make_folder("settings.txt");
  settings_store unreadable(folder_in_the_way);
  EXPECT_FALSE(unreadable.load());
  unreadable.set("last_module", "Native");
  EXPECT_FALSE(unreadable.save());  // cannot replace a folder
  EXPECT_EQ(files_in(tmp.path()), 1u);  // and the temporary file is gone again
}

TEST(settings_store, reads_files_edited_by_hand) {
  temp_folder tmp;
  const fs::path file = tmp.write("settings.txt",
                                  "# chosen in the launcher\r\n"
                                  "last_module=First\r\n"
                                  "   \r\n"
                                  "no separator here\n"
                                  " module_system_folder =  C:\\Games\\Modules\n"
                                  "last_module = Second\n"
                                  " = no key\n"
                                  "unterminated = last line");
  settings_store store(file);
  ASSERT_TRUE(store.load());
  // The comment, the blank line, the line without '=' and the line with an empty key are skipped,
  // and the repeated last_module counts once, leaving three keys.
  EXPECT_EQ(store.values().size(), 3u);
  EXPECT_EQ(store.get("last_module"), "Second");                       // the last line wins
  // Of the two spaces after '=', one stays in the value, so only a single separator space is
  // stripped there.
  EXPECT_EQ(store.get("module_system_folder"), " C:\\Games\\Modules");  // single backslashes stay
  // A last line without a newline is still read.
  EXPECT_EQ(store.get("unterminated"), "last line");

  // Loading again replaces what the store held.
  tmp.write("settings.txt", "other = 1\n");
  ASSERT_TRUE(store.load());
  EXPECT_EQ(store.values().size(), 1u);
}

TEST(settings_store, single_values_go_to_the_users_configuration_folder) {
  temp_folder tmp;
  scoped_env home("HOME", (tmp.path() / "home").c_str());
  scoped_env config("XDG_CONFIG_HOME", (tmp.path() / "config").c_str());
  const fs::path file = tmp.path() / "config" / "Hoofmarch" / "settings.txt";
  // With XDG_CONFIG_HOME set, the file is <XDG_CONFIG_HOME>/Hoofmarch/settings.txt.
  EXPECT_EQ(settings_store::default_file(), file);

  // Before any write there is no file, so the read gives nullopt rather than failing.
  EXPECT_EQ(read_setting("last_module"), std::nullopt);
  ASSERT_TRUE(write_setting("last_module", "Native"));
  ASSERT_TRUE(write_setting("module_system_folder", "Modules\\Native"));
  // Writing a key again replaces its value and keeps module_system_folder.
  ASSERT_TRUE(write_setting("last_module", "Sample"));
  EXPECT_EQ(read_setting("last_module"), "Sample");
  EXPECT_EQ(read_setting("module_system_folder"), "Modules\\Native");
  EXPECT_TRUE(fs::exists(file));

  {
    scoped_env unset("XDG_CONFIG_HOME", nullptr);
    // Without XDG_CONFIG_HOME the path falls back to .config under HOME.
    EXPECT_EQ(settings_store::default_file(), tmp.path() / "home/.config/Hoofmarch/settings.txt");
  }

  // A settings file that cannot be read is not overwritten with one value.
  fs::remove(file);
  fs::create_directory(file);
  // The existing file cannot be loaded, so write_setting fails and leaves the folder in place.
  EXPECT_FALSE(write_setting("last_module", "Native"));
  EXPECT_TRUE(fs::is_directory(file));
}

}  // namespace
}  // namespace hm::platform
