#include "campaign/save/save_game.h"

#include <system_error>

#include "campaign/game/campaign_game.h"
#include "campaign/save/save_format.h"
#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "module/loading/game.h"
#include "platform/fs.h"

namespace hm {

namespace fs = std::filesystem;

fs::path savegame_folder() { return platform::documents_folder() / "Hoofmarch Savegames"; }

fs::path module_save_folder(std::string_view module) { return savegame_folder() / fs::path(std::string(module)); }

fs::path slot_file_path(std::string_view module, int slot) {
  const std::string name = "sg" + std::to_string(slot / 10) + std::to_string(slot % 10) + ".sav";
  return module_save_folder(module) / name;
}

fs::path temporary_save_path(std::string_view module) { return module_save_folder(module) / "new_game.sav"; }

fs::path backup_save_path(std::string_view module) {
  return module_save_folder(module) / "last_savegame_backup.sav";
}

// --- the disk's steps ------------------------------------------------------------------------------

struct save_file_ops::open_file {
  platform::synced_file file;
};

bool save_file_ops::make_folders(const fs::path& folder) { return platform::create_folders(folder); }

bool save_file_ops::open(const fs::path& path) {
  file_ = std::make_shared<open_file>();
  return file_->file.open_new(path);
}

bool save_file_ops::write(const char* data, std::size_t size) { return file_ && file_->file.write(data, size); }

bool save_file_ops::sync() { return file_ && file_->file.sync(); }

bool save_file_ops::close() {
  if (!file_) return false;
  const bool ok = file_->file.close();
  file_.reset();
  return ok;
}

bool save_file_ops::remove(const fs::path& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool save_file_ops::link(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  // A file system without links keeps a copy instead.
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool save_file_ops::rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool save_file_ops::sync_folder(const fs::path& folder) { return platform::sync_folder(folder); }

// --- saving -----------------------------------------------------------------------------------------

namespace {

// The header of the running game, under the given name when there is one.
void write_header_of(game& g, campaign_game& campaign, const ruv_string* name, stream& writer) {
  save_header header;
  fill_save_header(g, campaign, header);
  if (name) header.save_name = *name;
  write_save_header(header, writer);
}

}  // namespace

namespace {

void log_step(const char* text) { log_line(std::string(text) + "\n"); }

// Writes the bytes to the opened temporary file and makes sure they are on
// the disk; the file is closed whatever happens.
bool finish_temporary(save_file_ops& ops, std::string_view bytes) {
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size(); at += save_write_piece) {
    const std::size_t n = std::min(save_write_piece, bytes.size() - at);
    ok = ops.write(bytes.data() + at, n);
  }
  if (ok) ok = ops.sync();
  const bool closed = ops.close();
  return ok && closed;
}

// Makes the slot's present file the backup without a moment in which the
// folder holds no backup: the file gets a second name beside the backup,
// which then takes the backup's name in one rename. When that fails the
// backup is left as it was.
void back_up_slot(save_file_ops& ops, const fs::path& folder, const fs::path& slot, const fs::path& backup,
                  const fs::path& staged) {
  if (!ops.link(slot, staged)) return;
  const bool renamed = ops.rename(staged, backup);
  // A rename between two names of one file (a backup made by a save whose
  // last rename failed) leaves both names: the second one goes here.
  ops.remove(staged);
  if (!renamed) return;
  // The backup's new name reaches the disk before the slot's file is
  // replaced, so a power loss cannot leave the old save under no name.
  ops.sync_folder(folder);
}

}  // namespace

fs::path staged_backup_path(std::string_view module) {
  return module_save_folder(module) / "last_savegame_backup.new";
}

int save_game(game& g, campaign_game& campaign, int slot, const ruv_string* name, const save_target& target,
              save_file_ops& ops) {
  if (slot >= 0) campaign.scalars.current_slot = slot;
  const int current = campaign.scalars.current_slot;
  log_step("Saving Game...");
  int result = 0;
  const fs::path folder = module_save_folder(target.module);
  const fs::path slot_path = slot_file_path(target.module, current);
  const fs::path temporary = temporary_save_path(target.module);
  if (current < 0 || current >= save_slot_count) result = 1;
  if (result == 0) {
    // A folder that could not be made shows as a temporary file that cannot
    // be opened, the save's first step that fails.
    ops.make_folders(folder);
    log_step("Creating new savegame file...");
    // A temporary file a killed save left behind is opened anew and cut to
    // nothing, so it never lingers past the next save.
    if (!ops.open(temporary)) {
      ops.close();
      result = 3;
    }
  }
  if (result == 0) {
    binary_writer bytes;
    log_step("Saving header...");
    write_header_of(g, campaign, name, bytes);
    log_step("Saving game state...");
    save_game_state(g, campaign, bytes);
    log_step("Closing new save game file...");
    if (!finish_temporary(ops, bytes.contents())) result = 3;
  }
  if (result == 0) {
    log_step("Backing up old file name...");
    const fs::path backup = backup_save_path(target.module);
    const fs::path staged = staged_backup_path(target.module);
    // Only a second name a killed save left behind goes here: the backup
    // itself stays until the slot's present file has taken its place.
    log_step("Removing old backup file.");
    ops.remove(staged);
    std::error_code ec;
    const bool slot_had_file = fs::exists(slot_path, ec);
    log_step("Renaming old savegame to backup file.");
    if (slot_had_file) back_up_slot(ops, folder, slot_path, backup, staged);
    log_step("Renaming new savegame file.");
    if (!ops.rename(temporary, slot_path)) {
      result = 4;
    } else if (!slot_had_file) {
      // The backup holds the previous version of the slot saved last; this
      // slot had none, so the backup of another slot goes.
      ops.remove(backup);
    }
  }
  if (result == 0) {
    // The slot holds the new save from the rename on; a folder that cannot
    // be flushed only leaves its new name at the mercy of a power loss.
    if (!ops.sync_folder(folder)) log_step(save_not_durable_message);
    log_step("Savegame succeded...");
    if (target.show) {
      const ruv_string text =
          target.translate ? target.translate("ui_game_saved_successfully") : ruv_string("ui_game_saved_successfully");
      target.show(text.view(), save_message_colour);
    }
    if (name) campaign.scalars.save_name = *name;
    return 0;
  }
  // A temporary file left behind holds nothing the slot needs.
  if (result >= 3) ops.remove(temporary);
  log_step("Savegame failed...");
  if (target.show) target.show(save_error_message, save_error_colour);
  return result;
}

int save_game(game& g, campaign_game& campaign, int slot, const ruv_string* name, const save_target& target) {
  save_file_ops disk;
  return save_game(g, campaign, slot, name, target, disk);
}

}  // namespace hm
