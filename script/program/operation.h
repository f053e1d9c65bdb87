#pragma once
// Operations and statement blocks: the compiled form of every piece of module
// code (scripts, triggers, menu and dialog conditions and consequences,
// mission-template triggers, presentation callbacks).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/ruv_string.h"
#include "engine/core/memory/shared_chunk.h"
#include "script/program/block_name.h"
#include "script/program/opcodes.h"

namespace hm {

class text_reader;
class text_numbers;
struct compiled_block;

inline constexpr int max_operation_params = 16;

// The opcode word: bits 0-27 the opcode, bit 30 "this or next" (the operation
// is a member of an OR chain with the next one), bit 31 negates the result.
inline constexpr std::uint32_t opcode_bits_mask = 0x0FFFFFFFu;
inline constexpr std::uint32_t this_or_next_bit = 0x40000000u;
inline constexpr std::uint32_t negate_bit = 0x80000000u;

// Openers of a conditional block or a loop, recognised as the whole word only:
// an opener carrying the negate or OR bit is not an opener.
inline bool is_block_opener(std::uint32_t word) {
  return word == opcode::try_begin || word == opcode::loop_for_range ||
         word == opcode::loop_for_range_down || word == opcode::loop_for_parties ||
         word == opcode::loop_for_agents || word == opcode::loop_for_attached_parties;
}

// One operation of a loaded block: its parameters lie in the block's parameter
// array, from first_param on. Most operations have one to three parameters, so
// a block holds only the ones its file gives.
struct operation {
  std::uint32_t opcode_word = 0;
  std::int32_t param_count = 0;
  std::int32_t first_param = 0;
  // Where execution continues when this operation fails, or where a
  // block-control statement skips its body; -1 until the jump pass has run.
  std::int32_t jump_index = -1;

  std::uint32_t opcode_bits() const { return opcode_word & opcode_bits_mask; }
};

// An operation with its parameters at hand: what the interpreter evaluates and
// what errors and the debugger read.
struct operation_view {
  std::uint32_t opcode_word = 0;
  std::int32_t param_count = 0;
  const std::int64_t* params = nullptr;

  std::uint32_t opcode_bits() const { return opcode_word & opcode_bits_mask; }
  // Parameters past the count read 0, so a handler, a loop bound or a message
  // that reads one past the count sees 0 rather than the next operation's.
  std::int64_t param(int index) const {
    return index >= 0 && index < param_count ? params[index] : 0;
  }
};

// One operation outside any block, its parameters beside it (operations the
// engine makes itself). Unused parameters stay 0.
struct single_operation {
  std::uint32_t opcode_word = 0;
  std::int32_t param_count = 0;
  std::int64_t params[max_operation_params] = {};

  single_operation() = default;
  // At most max_operation_params of the parameters are kept.
  single_operation(std::uint32_t word, std::initializer_list<std::int64_t> values);
  operator operation_view() const { return {opcode_word, param_count, params}; }
};

// The operations of a block and their parameters side by side: the
// operations, then every parameter in operation order. A module holds tens of
// thousands of small blocks, so the loader places the blocks of a load one
// after another in shared chunks (chunk_writer) rather than an allocation each
// (and a free each when the module is unloaded). Each block's place is its
// own: the jump pass writes into it. A copy gets a place of its own.
class operation_list {
 public:
  operation_list() = default;
  operation_list(const operation_list& other) { assign(other.span(), other.params()); }
  operation_list& operator=(const operation_list& other);
  operation_list(operation_list&& other) noexcept { swap(other); }
  operation_list& operator=(operation_list&& other) noexcept {
    operation_list dropped(std::move(*this));
    swap(other);
    return *this;
  }
  // The hold alone lets go: a module's blocks go by the ten thousand.
  ~operation_list() = default;

  // Replaces the contents with copies of these (no allocation when both are
  // empty). The operations' first_param must index `params`.
  void assign(std::span<const operation> ops, std::span<const std::int64_t> params);
  // The same, placed by `chunks` beside the other lists it placed.
  void assign(std::span<const operation> ops, std::span<const std::int64_t> params, chunk_writer& chunks);
  void clear() { release(); }

  operation* data() { return ops_; }
  const operation* data() const { return ops_; }
  std::size_t size() const { return static_cast<std::size_t>(count_); }
  bool empty() const { return count_ == 0; }
  operation* begin() { return ops_; }
  operation* end() { return ops_ + count_; }
  const operation* begin() const { return ops_; }
  const operation* end() const { return ops_ + count_; }
  operation& operator[](std::size_t i) { return ops_[i]; }
  const operation& operator[](std::size_t i) const { return ops_[i]; }
  operation& back() { return ops_[count_ - 1]; }
  const operation& back() const { return ops_[count_ - 1]; }
  std::span<const operation> span() const { return {ops_, size()}; }

  std::span<std::int64_t> params() { return {param_data(), static_cast<std::size_t>(param_total_)}; }
  std::span<const std::int64_t> params() const {
    return {param_data(), static_cast<std::size_t>(param_total_)};
  }

 private:
  std::int64_t* param_data() const {
    return ops_ ? reinterpret_cast<std::int64_t*>(ops_ + count_) : nullptr;
  }
  void swap(operation_list& other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(ops_, other.ops_);
    std::swap(count_, other.count_);
    std::swap(param_total_, other.param_total_);
  }
  void release() {
    storage_ = chunk_hold();
    ops_ = nullptr;
    count_ = 0;
    param_total_ = 0;
  }
  // Copies the contents into `bytes`, which has room for both.
  void fill(char* bytes, std::span<const operation> ops, std::span<const std::int64_t> params);

  // Keeps the operations alive; empty while there are none.
  chunk_hold storage_;
  operation* ops_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t param_total_ = 0;
};

struct statement_block {
  // No allocation when the block has no operations.
  operation_list operations;
  bool jumps_resolved = false;
  // Set by the owner after loading; only shown in "At %s." lines and by the
  // debugger.
  block_name name;
  // The decoded form the executor runs, made on the first run after the jumps
  // are resolved. It is made again when the jumps are unresolved (loading does
  // that), when the operation array moves or changes its length, and when the
  // operation table changes. Code that changes operations of a block in place
  // after it has run clears jumps_resolved, as it must for the jumps anyway.
  std::shared_ptr<const compiled_block> compiled;
  // Set once a call of this block to a script the module does not have was
  // reported, so that a block run every frame says it once.
  bool missing_script_reported = false;

  int count() const { return static_cast<int>(operations.size()); }
  // Every operation's parameters, one after the other in operation order.
  std::span<std::int64_t> params() { return operations.params(); }
  std::span<const std::int64_t> params() const { return operations.params(); }
  operation_view view(const operation& op) const {
    return {op.opcode_word, op.param_count, params().data() + op.first_param};
  }
  operation_view view(int i) const { return view(operations[static_cast<std::size_t>(i)]); }
};

// Appends an operation (at most max_operation_params parameters are kept) and
// marks the jumps unresolved.
void append_operation(statement_block& block, const operation_view& op);
// Drops every operation and marks the jumps unresolved.
void clear_statement_block(statement_block& block);

// Reads one block: the operation count, then per operation the opcode word, the
// parameter count and that many signed 64-bit parameters, all as decimal tokens.
// The old operations are dropped and the jumps marked unresolved first.
// A negative operation count or a parameter count outside 0..16 is a broken file
// (fatal, naming the file); running out of tokens is the reader's fatal error.
void load_statement_block(statement_block& block, text_reader& reader);
// The same through a cursor over the reader (a record that reads its other
// numbers with it).
void load_statement_block(statement_block& block, text_numbers& numbers);

// Computes every jump index once; a resolved block is left alone. Reports
// "Warning: Unmatched else_try." and, with edit mode on, "Warning: Unmatched
// try_end" as script errors. Returns true when it reported anything.
bool resolve_block_jumps(statement_block& block);

}  // namespace hm
