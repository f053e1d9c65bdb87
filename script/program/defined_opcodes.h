#pragma once
// The operation numbers the script language defines, and their names.
#include <cstdint>
#include <string_view>

namespace hm {

// True for a number (opcode bits only) that names an operation of the script
// language, built or not.
bool is_defined_opcode(std::uint32_t number);

// The name of a statement or operation (opcode bits only), as opcodes.h gives
// it; empty for a number that names none.
std::string_view opcode_name(std::uint32_t number);

}  // namespace hm
