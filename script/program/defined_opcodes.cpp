#include "script/program/defined_opcodes.h"

#include <array>

#include "script/program/opcodes.h"

namespace hm {
namespace {

constexpr std::size_t table_size = opcode::last_operation + 1;

// Every name of the language's list by its number; a number without a name is
// no statement or operation at all.
constexpr std::array<std::string_view, table_size> make_name_table() {
  std::array<std::string_view, table_size> table{};
#define HM_OPCODE_NAME(name, number) table[number] = #name;
  HM_SCRIPT_OPCODES(HM_OPCODE_NAME)
#undef HM_OPCODE_NAME
  return table;
}

constexpr std::array<std::string_view, table_size> name_table = make_name_table();

}  // namespace

bool is_defined_opcode(std::uint32_t number) {
  return number >= opcode::first_operation && number < table_size && !name_table[number].empty();
}

std::string_view opcode_name(std::uint32_t number) {
  return number < table_size ? name_table[number] : std::string_view();
}

}  // namespace hm
