/*
 * Drives the script debugger from the module system's files: script names come from the ID file,
 * and statement lines come from the scripts source. The break point (script, statement, armed
 * flag) and the loaded source live in the campaign's game words, which the executor also reads.
 * The debugger installs itself as the script debug hook only while a break is armed or it is
 * stepping. The executor calls stop at a break: it shows the statement with its values spliced
 * into the source, waits for the view's key, and sets break_key or step_into. after_statement
 * shows the result and ends stepping when the last key asked it to. choose_script must load the
 * source before choose_line can arm a break.
 */
#include "script/debugger/script_debugger.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "platform/fs.h"
#include "platform/settings_store.h"
#include "script/debugger/watch_text.h"
#include "script/hooks/game_hooks.h"
#include "script/host/script_host.h"

namespace hm {
namespace {

constexpr std::string_view script_prefix = "script_";
constexpr std::string_view value_marker = " = ";
// Statements a break key can name.
constexpr int max_break_statement = 0xFFFF;

// Spaces, tabs and carriage returns go from both ends, so a file with CRLF line ends parses like
// one with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The module's name of a script that "ID_scripts.py" calls "script_<name>".
std::string_view module_script_name(std::string_view id_name) {
  // A name without the prefix is returned unchanged, e.g. "script_game_start" gives "game_start".
  if (id_name.substr(0, script_prefix.size()) == script_prefix) id_name.remove_prefix(script_prefix.size());
  return id_name;
}

// Where each " = value" annotation of a statement text starts, with its value.
struct shown_value {
  std::size_t at;
  std::string_view value;
};
std::vector<shown_value> shown_values(std::string_view text) {
  std::vector<shown_value> out;
  // Each search starts one past the last marker, and a value runs to the next comma or the end; "x
  // = 5, y = 7" gives {1, "5"} and {8, "7"}.
  for (std::size_t at = text.find(value_marker); at != std::string_view::npos; at = text.find(value_marker, at + 1)) {
    const std::size_t begin = at + value_marker.size();
    std::size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    out.push_back({at, text.substr(begin, end - begin)});
  }
  return out;
}

// The number of the module script with this name, -1 when none has it.
int find_script_by_name(std::string_view name) {
  // This is a linear search by exact name, and the first match wins; it needs a running script
  // host with a module.
  const script_module_host& module = *current_script_host().module;
  for (int s = 0; s < module.script_count(); ++s) {
    if (module.script_name(s).view() == name) return s;
  }
  return -1;
}

}  // namespace

std::vector<std::string> parse_script_ids(std::string_view text) {
  std::vector<std::string> names;
  // Only lines that start with "script_" and hold '=' count, and the trimmed text left of '=' is
  // kept; "script_game_start = 0" gives "script_game_start".
  while (!text.empty()) {
    const std::size_t eol = std::min(text.find('\n'), text.size());
    const std::string_view line = trim(text.substr(0, eol));
    // The min keeps the last line, which has no newline, from stepping past the end.
    text.remove_prefix(std::min(eol + 1, text.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.substr(0, script_prefix.size()) != script_prefix) continue;
    const std::string_view name = trim(line.substr(0, equals));
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::vector<script_debugger::script_line> list_script_statements(std::string_view source,
                                                                 std::string_view script_name) {
  std::vector<script_debugger::script_line> lines;
  std::string key = "\"";
  key += script_name;
  key += '"';
  const std::size_t found = source.find(key);
  // The name is searched for with its quotes, and a name found at offset 0 is treated like an
  // absent one, so no lines are listed.
  if (found == std::string_view::npos || found == 0) return lines;

  // The script ends where a line opens the next one: "(" and a quoted name.
  std::size_t script_end = source.size();
  // The script ends where the first later line trims to a start of "(\"", and without such a line
  // it runs to the end of the source.
  for (std::size_t eol = source.find('\n', found); eol != std::string_view::npos; eol = source.find('\n', eol + 1)) {
    const std::string_view next = trim(source.substr(eol + 1, source.find('\n', eol + 1) - (eol + 1)));
    if (next.substr(0, 2) == "(\"") {
      script_end = eol + 1;
      break;
    }
  }
  // The statements are found as the watch text finds them, so a chosen line
  // is the statement the executor stops at.
  std::size_t p = found;
  // Statements are numbered from 0, and each one needs a "(" and then a ")," before script_end.
  // The listed text is the whole trimmed source line that holds that "(".
  for (int statement = 0; statement <= max_break_statement; ++statement) {
    const std::size_t open = source.find('(', p);
    if (open == std::string_view::npos || open >= script_end) break;
    const std::size_t close = source.find("),", open + 1);
    if (close == std::string_view::npos || close >= script_end) break;
    const std::size_t line_begin = source.rfind('\n', open) == std::string_view::npos ? 0 : source.rfind('\n', open) + 1;
    const std::size_t line_end = std::min(source.find('\n', open), source.size());
    lines.push_back({std::string(trim(source.substr(line_begin, line_end - line_begin))), statement});
    // The next search starts just past the first ")," at or after p, as the watch text counts
    // statements.
    const std::size_t next = source.find("),", p);
    if (next == std::string_view::npos) break;
    p = next + 2;
  }
  return lines;
}

// The hook is removed only if this debugger installed it.
script_debugger::~script_debugger() {
  if (installed_) set_script_debug_hook(nullptr);
}

// The campaign is dereferenced unchecked, so every call that reads the game words needs a running
// campaign.
game_script_words& script_debugger::words() const { return current_script_host().campaign->game_words(); }

bool script_debugger::armed() const { return words().debug_break != 0; }

std::string_view script_debugger::source() const { return words().debug_source.view(); }

// The folder comes from the stored setting, and an unset setting gives an empty folder.
void script_debugger::open() { open_folder(platform::read_setting(folder_setting).value_or(std::string())); }

void script_debugger::open_folder(const std::string& folder) {
  folder_ = folder;
  // A new folder drops the chosen script and line, the current statement and the changed values
  // before the names are read again. A missing ID file leaves the list empty.
  lines_.clear();
  chosen_script_ = -1;
  chosen_line_ = -1;
  current_ = {};
  changed_.clear();
  const std::optional<std::string> ids = platform::read_whole_file(folder_ + script_ids_file, true);
  script_names_ = ids ? parse_script_ids(*ids) : std::vector<std::string>();
}

std::string script_debugger::store_folder(const std::string& typed) {
  // The text is cut to max_folder_length first, then a backslash is added unless it ends in a
  // separator, so "C:\\ms" becomes "C:\\ms\\" and an empty text becomes "\\".
  std::string folder = typed.substr(0, static_cast<std::size_t>(max_folder_length));
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  platform::write_setting(folder_setting, folder);
  return folder;
}

bool script_debugger::choose_script(int index) {
  if (index < 0 || index >= static_cast<int>(script_names_.size())) return false;
  game_script_words& w = words();
  // The source is read once and kept in the game words until clear_source. On failure the view, if
  // any, shows the message, and the earlier choice stands.
  if (!w.debug_source_loaded) {
    const std::string path = folder_ + scripts_file;
    const std::optional<std::string> text = platform::read_whole_file(path, true);
    if (!text) {
      char message[8192];
      std::snprintf(message, sizeof message,
                    "File %s could not be found. Please set the correct module system folder by choosing \"Set Debug "
                    "Mode Folder\" on the menu.",
                    path.c_str());
      if (view_) view_->show_message(message, "ERROR");
      return false;
    }
    w.debug_source = ruv_string(std::string_view(*text));
    w.debug_source_loaded = 1;
  }
  chosen_script_ = index;
  chosen_line_ = -1;
  const std::string_view name = module_script_name(script_names_[static_cast<std::size_t>(index)]);
  // Choosing a script names the break script but does not arm it, and the chosen line is reset to
  // -1.
  w.debug_break_script = ruv_string(name);
  lines_ = list_script_statements(w.debug_source.view(), name);
  return true;
}

void script_debugger::choose_line(int index) {
  if (chosen_script_ < 0 || index < 0 || index >= static_cast<int>(lines_.size())) return;
  chosen_line_ = index;
  game_script_words& w = words();
  // The script name is set again, since the break script may have changed since choose_script. The
  // armed flag is set last, and then the hook is installed.
  w.debug_break_script = ruv_string(module_script_name(script_names_[static_cast<std::size_t>(chosen_script_)]));
  w.debug_break_line = lines_[static_cast<std::size_t>(index)].statement;
  w.debug_break = 1;
  update_installation();
}

void script_debugger::clear_source() {
  game_script_words& w = words();
  w.debug_source.clear();
  w.debug_source_loaded = 0;
  current_ = {};
  changed_.clear();
}

void script_debugger::request_afresh() {
  clear_source();
  stepping_ = false;
  leave_stepping_ = false;
  update_installation();
}

void script_debugger::disarm() {
  words().debug_break = 0;
  update_installation();
}

void script_debugger::update_installation() {
  // The hook is set only when the wanted state differs, so repeated calls leave it untouched.
  const bool wanted = armed() || stepping_;
  if (wanted == installed_) return;
  set_script_debug_hook(wanted ? this : nullptr);
  installed_ = wanted;
}

void script_debugger::show_statement(const statement_block& block, int statement, const std::int64_t* locals,
                                     const char* when) {
  game_script_words& w = words();
  std::string text(w.debug_source.view());
  std::size_t start = 0, end = 0;
  // start and end come back as the span of the source that the shown text replaces.
  const std::string shown = debugger_watch_text(text, block, locals, statement, start, end);
  // The log keeps what the window showed, so a session can be read back.
  log_line("Script debugger, " + block.name.text() + ", statement " + std::to_string(statement) + " " + when + ": " +
           shown + "\n");
  changed_.clear();
  if (shown.empty()) {
    // A statement the source does not hold: nothing of the source is replaced.
    current_ = {};
    return;
  }
  // The old text is kept for comparison. The stored source then holds the shown values, so the
  // next display of this statement compares against them.
  const std::string previous = text.substr(start, end - start);
  text.replace(start, end - start, shown);
  w.debug_source = ruv_string(std::string_view(text));
  current_ = {start, start + shown.size()};

  // A value is marked when the statement showed a different one at the same
  // place last time.
  const std::vector<shown_value> now = shown_values(shown);
  const std::vector<shown_value> before = shown_values(previous);
  // Values are paired by order, and values beyond the shorter list are never marked; "x = 3" then
  // "x = 4" marks just the "4".
  for (std::size_t k = 0; k < now.size() && k < before.size(); ++k) {
    if (now[k].value != before[k].value) {
      const std::size_t begin = start + now[k].at + value_marker.size();
      changed_.push_back({begin, begin + now[k].value.size()});
    }
  }
}

void script_debugger::stop(const statement_block& block, int statement, const std::int64_t* locals,
                           std::int32_t& break_key, bool& step_into) {
  // Stepping keeps the hook installed even when the break is disarmed while frozen.
  stepping_ = true;
  leave_stepping_ = false;
  update_installation();
  show_statement(block, statement, locals, "frozen");
  frozen_ = true;
  // Without a view nobody can answer: the script runs on.
  const debugger_key key = view_ ? view_->wait_for_key(*this) : debugger_key::run_script;
  frozen_ = false;
  // Leave, or a break disarmed during the wait (closing the window disarms it), clears the break.
  // Run script keeps the break but returns no key. Run to break returns a key only when this
  // block's script is the break script and the module has it. Step into sets step_into. Any other
  // key keeps stepping.
  if (key == debugger_key::leave || !armed()) {
    words().debug_break = 0;
    break_key = -1;
    leave_stepping_ = true;
  } else if (key == debugger_key::run_script) {
    break_key = -1;
    leave_stepping_ = true;
  } else if (key == debugger_key::run_to_break) {
    const game_script_words& w = words();
    const std::string full_name = block.name.text();
    const std::string_view name = debugger_script_name(full_name);
    if (w.debug_break_script.view() == name) {
      const int script = find_script_by_name(name);
      if (script >= 0) break_key = make_break_key(script, w.debug_break_line);
    }
    leave_stepping_ = true;
  } else if (key == debugger_key::step_into) {
    step_into = true;
  }
}

void script_debugger::after_statement(const statement_block& block, int statement, const std::int64_t* locals,
                                      bool) {
  show_statement(block, statement, locals, "run");
  // Stepping ends only after the statement that follows a leaving key has been shown as run.
  if (leave_stepping_) {
    leave_stepping_ = false;
    stepping_ = false;
    update_installation();
  }
}

std::int32_t script_debugger::break_key_for_script(int script) { return script_break_key(script); }

}  // namespace hm
