#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "script/program/defined_opcodes.h"
#include "script/program/opcodes.h"

namespace hm {
namespace {

// A name stands at the number module files write for that operation, the
// statements below the first operation among them; a number without an
// operation has no name.
TEST(opcode_names, each_name_stands_at_its_number) {
  struct named {
    std::uint32_t number;
    std::string_view name;
  };
  for (const named& n : {named{1, "run_script"}, named{4, "try_begin"}, named{23, "fetch_script_param"},
                         named{30, "ge"}, named{33, "is_between"}, named{500, "troop_set_slot"},
                         named{527, "item_kind_get_slot"}, named{567, "item_kind_slot_ge"},
                         named{1270, "set_faction_relation"}, named{1528, "troop_add_gold"},
                         named{2048, "exit_to_mission"}, named{2060, "jump_to_menu"}, named{2133, "assign"},
                         named{2385, "team_strength"}}) {
    EXPECT_EQ(opcode_name(n.number), n.name) << n.number;
  }
  for (const std::uint32_t none : {0u, 2u, 29u, 34u, 508u, 1500u, 2386u, 0x0FFFFFFFu})
    EXPECT_TRUE(opcode_name(none).empty()) << none;
  EXPECT_EQ(opcode::troop_add_gold, 1528u);
  EXPECT_EQ(opcode::jump_to_menu, 2060u);
}

// A statement has a name but is no operation: module code that uses one as
// an operation is told so.
TEST(opcode_names, statements_are_named_but_no_operations) {
  for (const std::uint32_t statement : {opcode::run_script, opcode::try_end, opcode::fetch_script_param}) {
    EXPECT_FALSE(opcode_name(statement).empty()) << statement;
    EXPECT_FALSE(is_defined_opcode(statement)) << statement;
  }
}

}  // namespace
}  // namespace hm
