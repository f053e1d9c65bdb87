#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "script/interpreter/block_sources.h"
#include "script/program/operation.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"

namespace hm {

single_operation::single_operation(std::uint32_t word, std::initializer_list<std::int64_t> values)
    : opcode_word(word) {
  for (std::int64_t value : values) {
    if (param_count == max_operation_params) break;
    params[param_count++] = value;
  }
}

operation_list& operation_list::operator=(const operation_list& other) {
  if (this != &other) assign(other.span(), other.params());
  return *this;
}

void operation_list::assign(std::span<const operation> ops, std::span<const std::int64_t> params) {
  release();
  if (ops.empty() && params.empty()) return;
  char* bytes = nullptr;
  storage_ = chunk_hold::make(ops.size_bytes() + params.size_bytes(), &bytes);
  fill(bytes, ops, params);
}

void operation_list::assign(std::span<const operation> ops, std::span<const std::int64_t> params,
                            chunk_writer& chunks) {
  release();
  if (ops.empty() && params.empty()) return;
  fill(chunks.place(ops.size_bytes() + params.size_bytes(), alignof(std::int64_t), storage_), ops, params);
}

void operation_list::fill(char* bytes, std::span<const operation> ops, std::span<const std::int64_t> params) {
  // Operations are 16 bytes, so the parameters after them stay aligned.
  static_assert(sizeof(operation) % alignof(std::int64_t) == 0);
  if (!ops.empty()) std::memcpy(bytes, ops.data(), ops.size_bytes());
  if (!params.empty()) std::memcpy(bytes + ops.size_bytes(), params.data(), params.size_bytes());
  ops_ = reinterpret_cast<operation*>(bytes);
  count_ = static_cast<std::int32_t>(ops.size());
  param_total_ = static_cast<std::int32_t>(params.size());
}

void append_operation(statement_block& block, const operation_view& op) {
  std::vector<operation> ops(block.operations.begin(), block.operations.end());
  const std::span<const std::int64_t> old_params = block.params();
  std::vector<std::int64_t> params(old_params.begin(), old_params.end());
  operation& added = ops.emplace_back();
  added.opcode_word = op.opcode_word;
  added.param_count = std::clamp(op.param_count, 0, max_operation_params);
  added.first_param = static_cast<std::int32_t>(params.size());
  params.insert(params.end(), op.params, op.params + added.param_count);
  block.operations.assign(ops, params);
  block.jumps_resolved = false;
}

void clear_statement_block(statement_block& block) {
  block.operations.clear();
  block.jumps_resolved = false;
}

void load_statement_block(statement_block& block, text_reader& reader) {
  text_numbers numbers(reader);
  load_statement_block(block, numbers);
}

void load_statement_block(statement_block& block, text_numbers& numbers) {
  clear_statement_block(block);
  // A tool that names the lines of what it finds keeps where each block begins.
  int source_offset = -1;
  if (keeping_block_sources()) {
    numbers.commit();
    source_offset = numbers.reader().buffer.read_position();
  }

  const std::int32_t count = numbers.read_int();
  if (count < 0) {
    numbers.commit();
    ruv_error("Invalid operation count %d in a statement block of file: %s", count, numbers.reader().name.c_str());
  }
  // Most blocks of a module are empty: they end here.
  if (count == 0) return;
  // The block gathers in buffers kept from block to block and goes to the
  // block in one allocation of its exact size (the file gives no parameter
  // total). Room for the count as far as the bytes left could hold it, so a
  // huge count in a broken file ends at the reader's end-of-file error instead
  // of one giant allocation.
  thread_local std::vector<operation> gathered_ops;
  thread_local std::vector<std::int64_t> gathered_params;
  // The blocks of one load lie side by side; a chunk goes with the last block
  // in it.
  thread_local chunk_writer chunks;
  gathered_ops.clear();
  gathered_params.clear();
  if (static_cast<std::size_t>(count) > gathered_ops.capacity()) {
    numbers.commit();
    gathered_ops.reserve(record_room(numbers.reader(), count, sizeof(operation)));
  }
  // Hands over what was read however reading ends: a fatal error of a broken
  // file may be caught (tools and tests do), and the operations read by then
  // must find their parameters. An operation joins only once all its
  // parameters are read.
  struct hand_over {
    statement_block& block;
    const text_reader& reader;
    int source_offset;
    ~hand_over() {
      const operation* last = gathered_ops.empty() ? nullptr : &gathered_ops.back();
      const std::size_t whole = last ? static_cast<std::size_t>(last->first_param + last->param_count) : 0;
      block.operations.assign(gathered_ops, std::span<const std::int64_t>(gathered_params.data(), whole), chunks);
      if (source_offset >= 0)
        note_block_source(block.operations.data(), std::string(reader.name.view()), source_offset);
    }
  } hand_over_block{block, numbers.reader(), source_offset};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t word = numbers.read_int();
    const std::int32_t param_count = numbers.read_int();
    if (param_count < 0 || param_count > max_operation_params) {
      numbers.commit();
      ruv_error("Invalid parameter count %d (max: %d) in operation %d of a statement block of file: %s",
                param_count, max_operation_params, i, numbers.reader().name.c_str());
    }
    const auto first = static_cast<std::int32_t>(gathered_params.size());
    for (int p = 0; p < param_count; ++p) gathered_params.push_back(numbers.read_i64());
    gathered_ops.push_back({static_cast<std::uint32_t>(word), param_count, first, -1});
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
