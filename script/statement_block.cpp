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

single_operation::single_operation(std::uint32_t word, std::initializer_list<std::int64_t> values)
    : opcode_word(word) {
  for (std::int64_t value : values) {
    if (param_count == max_operation_params) break;
    params[param_count++] = value;
  }
}

void append_operation(statement_block& block, const operation_view& op) {
  operation& added = block.operations.emplace_back();
  added.opcode_word = op.opcode_word;
  added.param_count = std::clamp(op.param_count, 0, max_operation_params);
  added.first_param = static_cast<std::int32_t>(block.params.size());
  block.params.insert(block.params.end(), op.params, op.params + added.param_count);
  block.jumps_resolved = false;
}

void clear_statement_block(statement_block& block) {
  block.operations.clear();
  block.operations.shrink_to_fit();
  block.params.clear();
  block.params.shrink_to_fit();
  block.jumps_resolved = false;
}

void set_operations(statement_block& block, std::initializer_list<single_operation> ops) {
  clear_statement_block(block);
  block.operations.reserve(ops.size());
  for (const single_operation& op : ops) append_operation(block, op);
}

void load_statement_block(statement_block& block, text_reader& reader) {
  clear_statement_block(block);

  std::int32_t count = 0;
  reader.read_int(count);
  if (count < 0) {
    ruv_error("Invalid operation count %d in a statement block of file: %s", count, reader.name.c_str());
  }
  // Most blocks of a module are empty: they end here.
  if (count == 0) return;
  // Room for the count as far as the bytes left could hold it, so a huge count
  // in a broken file ends at the reader's end-of-file error instead of one
  // giant allocation.
  block.operations.reserve(record_room(reader, count, sizeof(operation)));
  // The parameters gather in a buffer kept from block to block and go to the
  // block in one allocation of their exact size: the file gives no total, and
  // growing the block's own array would copy it and leave its old rooms behind.
  thread_local std::vector<std::int64_t> gathered;
  gathered.clear();
  // Hands the gathered parameters over however reading ends: a fatal error of a
  // broken file may be caught (tools and tests do), and the operations read by
  // then must find their parameters. An operation joins the block only once
  // all its parameters are read.
  struct hand_over {
    statement_block& block;
    ~hand_over() {
      const operation* last = block.operations.empty() ? nullptr : &block.operations.back();
      const std::size_t whole = last ? static_cast<std::size_t>(last->first_param + last->param_count) : 0;
      block.params.assign(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(whole));
    }
  } hand_over_params{block};
  block_numbers numbers(reader);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t word = numbers.read_int();
    const std::int32_t param_count = numbers.read_int();
    if (param_count < 0 || param_count > max_operation_params) {
      numbers.commit();
      ruv_error("Invalid parameter count %d (max: %d) in operation %d of a statement block of file: %s",
                param_count, max_operation_params, i, reader.name.c_str());
    }
    const auto first = static_cast<std::int32_t>(gathered.size());
    for (int p = 0; p < param_count; ++p) gathered.push_back(numbers.read_i64());
    block.operations.push_back({static_cast<std::uint32_t>(word), param_count, first, -1});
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
