#pragma once
// What the parameters of the script operations name, for the module checker:
// a record of a module table (a constant there must lie within the table),
// a register (0 to 127), or a place the operation stores into.
#include <cstdint>
#include <span>

namespace hm::tools {

enum class operand_kind : std::uint8_t {
  lvalue,  // a register, a local or a global variable
  troop,
  faction,
  item_kind,
  scene,
  quest,
  menu,
  mission_template,
  party_template,
  map_icon,
  presentation,
  string,  // a string register (a plain number), a module string or a quick string
  mesh,
  scene_prop,
  particle_system,
  sound,
  tableau,
  string_register,
  position_register,
};

struct operand_use {
  std::uint32_t opcode = 0;
  std::uint8_t param = 0;
  operand_kind kind = operand_kind::lvalue;
};

// The listed parameters of an operation (opcode bits only), by parameter; empty
// for an operation none of whose parameters names a record or a destination.
std::span<const operand_use> operand_uses(std::uint32_t opcode_number);

}  // namespace hm::tools
