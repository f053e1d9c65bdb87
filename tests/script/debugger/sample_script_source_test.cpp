// The sample module ships its module system's script source beside the
// compiled scripts.txt, for the script debugger: a module maker copies both.
// The debugger finds a script by the number ID_scripts.py gives it and stops
// at a statement by its place in the compiled block, so the source must list
// every script at its number and, for each, one line per compiled statement,
// in order: a statement missing from the source, or a comment the debugger
// takes for one, shows the wrong line at every stop after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "engine/core/ruv_string.h"
#include "platform/fs.h"
#include "script/debugger/script_debugger.h"
#include "script/program/operation.h"

namespace hm {
namespace {

const std::string sample = std::string(HOOFMARCH_DATA_DIR) + "/Modules/Sample/";

struct compiled_script {
  std::string name;
  int statements = 0;
};

// scripts.txt: the header, the count, then per script its name, its check
// interval and its block.
std::vector<compiled_script> read_compiled_scripts() {
  text_reader r;
  EXPECT_TRUE(r.open(sample + "scripts.txt"));
  ruv_string word;
  r.read_string(word).read_string(word).read_string(word);
  std::int32_t count = 0;
  r.read_int(count);
  std::vector<compiled_script> out;
  for (std::int32_t i = 0; i < count; ++i) {
    ruv_string name;
    float interval = 0.0f;
    r.read_string(name).read_float(interval);
    statement_block block;
    load_statement_block(block, r);
    out.push_back({std::string(name.view()), block.count()});
  }
  return out;
}

// ID_scripts.py: "script_<name> = <number>" lines.
std::map<int, std::string> read_script_ids(const std::string& text) {
  std::map<int, std::string> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string id, equals;
    int number = -1;
    if (words >> id >> equals >> number && equals == "=" && id.rfind("script_", 0) == 0) out[number] = id.substr(7);
  }
  return out;
}

TEST(SampleScriptSource, EveryCompiledScriptIsListedAtItsNumberWithOneLinePerStatement) {
  const std::vector<compiled_script> compiled = read_compiled_scripts();
  ASSERT_FALSE(compiled.empty());
  const std::optional<std::string> ids = platform::read_whole_file(sample + "ModuleSystem/ID_scripts.py", true);
  const std::optional<std::string> source = platform::read_whole_file(sample + "ModuleSystem/module_scripts.py", true);
  ASSERT_TRUE(ids && source);
  const std::map<int, std::string> numbers = read_script_ids(*ids);
  for (int n = 0; n < static_cast<int>(compiled.size()); ++n) {
    const compiled_script& script = compiled[static_cast<std::size_t>(n)];
    SCOPED_TRACE(script.name);
    const auto listed = numbers.find(n);
    ASSERT_NE(listed, numbers.end()) << "ID_scripts.py gives no script number " << n;
    EXPECT_EQ(listed->second, script.name);
    const std::vector<script_debugger::script_line> lines = list_script_statements(*source, script.name);
    EXPECT_EQ(static_cast<int>(lines.size()), script.statements);
    for (const script_debugger::script_line& line : lines) EXPECT_EQ(line.text.substr(0, 1), "(") << line.text;
  }
  EXPECT_EQ(numbers.size(), compiled.size());
}

}  // namespace
}  // namespace hm
