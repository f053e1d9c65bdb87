#include <algorithm>
#include <climits>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "script/operation.h"
#include "script/script_errors.h"
#include "script/script_host.h"

namespace hm {
namespace {

// The block's numbers read with one cursor over the reader's buffer: a block
// is mostly numbers, and a read call per number (each finding the buffer and
// the position again) cost more than the numbers' digits. A token the plain
// scan does not take goes through the reader's own read, so every value and
// every error is the reader's.
class block_numbers {
 public:
  explicit block_numbers(text_reader& reader) : reader_(reader) { fetch(); }
  ~block_numbers() { commit(); }
  block_numbers(const block_numbers&) = delete;
  block_numbers& operator=(const block_numbers&) = delete;

  std::int32_t read_int() {
    std::uint64_t value = 0;
    if (const char* next = scan(true, int_rule_characters, value)) {
      at_ = next;
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    std::int32_t read = 0;
    commit();
    reader_.read_int(read);
    fetch();
    return read;
  }

  std::int64_t read_i64() {
    std::uint64_t value = 0;
    if (const char* next = scan(true, INT_MAX, value)) {
      at_ = next;
      return static_cast<std::int64_t>(value);
    }
    std::int64_t read = 0;
    commit();
    reader_.read_i64(read);
    fetch();
    return read;
  }

  // Puts the reader's position where the cursor stands (before an error
  // message counts the lines up to it, and at the end).
  void commit() {
    if (text_) reader_.buffer.set_read_position(static_cast<int>(at_ - text_));
  }

 private:
  void fetch() {
    text_ = reader_.buffer.data();
    end_ = text_ ? text_ + reader_.buffer.length() : nullptr;
    at_ = text_ ? text_ + std::max(reader_.buffer.read_position(), 0) : nullptr;
  }
  const char* scan(bool with_sign, int digit_limit, std::uint64_t& value) const {
    if (!text_ || at_ >= end_) return nullptr;
    return scan_plain_number(at_, end_, with_sign, digit_limit, value);
  }

  text_reader& reader_;
  const char* text_ = nullptr;
  const char* end_ = nullptr;
  const char* at_ = nullptr;
};

}  // namespace

void load_statement_block(statement_block& block, text_reader& reader) {
  block.operations.clear();
  block.operations.shrink_to_fit();
  block.jumps_resolved = false;

  std::int32_t count = 0;
  reader.read_int(count);
  if (count < 0) {
    ruv_error("Invalid operation count %d in a statement block of file: %s", count, reader.name.c_str());
  }
  // Room for the count as far as the bytes left could hold it, so a huge count
  // in a broken file ends at the reader's end-of-file error instead of one
  // giant allocation.
  // Most blocks of a module are empty: they end here.
  if (count == 0) return;
  block.operations.reserve(record_room(reader, count, sizeof(operation)));
  block_numbers numbers(reader);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t word = numbers.read_int();
    const std::int32_t param_count = numbers.read_int();
    if (param_count < 0 || param_count > max_operation_params) {
      numbers.commit();
      ruv_error("Invalid parameter count %d (max: %d) in operation %d of a statement block of file: %s",
                param_count, max_operation_params, i, reader.name.c_str());
    }
    // Built in its place in the block: an operation is mostly its sixteen
    // parameters, and a copy of each one cost as much as reading it.
    operation& op = block.operations.emplace_back();
    op.opcode_word = static_cast<std::uint32_t>(word);
    op.param_count = param_count;
    for (int p = 0; p < param_count; ++p) op.params[p] = numbers.read_i64();
  }
}

bool resolve_block_jumps(statement_block& block) {
  if (block.jumps_resolved) return false;
  const int count = block.count();
  operation* ops = block.operations.data();
  bool reported = false;
  // The open blocks: each opener's index and its opener or latest else_try.
  // Nesting has no fixed limit here; the executor bounds what it can run.
  std::vector<int> open;
  std::vector<int> last;
  auto report = [&](int i, const char* message) {
    g_interpreter.current_statement = i;
    report_script_error(message);
    reported = true;
  };
  for (int i = 0; i < count; ++i) {
    const std::uint32_t word = ops[i].opcode_word;
    if ((word & opcode_bits_mask) >= opcode::first_operation) continue;
    if (is_block_opener(word)) {
      open.push_back(i);
      last.push_back(i);
    } else if (word == opcode::else_try) {
      if (open.empty()) {
        report(i, "Warning: Unmatched else_try.");
        continue;
      }
      for (int k = last.back() + 1; k < i; ++k) {
        if (ops[k].jump_index < 0) ops[k].jump_index = i;
      }
      last.back() = i;
    } else if (word == opcode::try_end) {
      if (open.empty()) {
        if (current_script_host().engine->enable_edit_mode()) report(i, "Warning: Unmatched try_end");
        continue;
      }
      for (int k = open.back(); k < i; ++k) {
        if (ops[k].jump_index < 0) ops[k].jump_index = i;
      }
      open.pop_back();
      last.pop_back();
    }
  }
  for (int i = 0; i < count; ++i) {
    if (ops[i].jump_index < 0) ops[i].jump_index = count;
  }
  block.jumps_resolved = true;
  return reported;
}

}  // namespace hm
