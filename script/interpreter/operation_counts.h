#pragma once
// How often each statement and operation ran, kept only in a build made with
// HOOFMARCH_COUNT_OPERATIONS (tools/reach.sh makes one): the count of every
// opcode that ran goes, when the program ends, to the file the environment
// variable HOOFMARCH_OPERATION_COUNTS names ("%p" in it becomes the process's
// id), a line "<opcode> <count>" each. Other builds keep nothing and pay
// nothing on the interpreter's path.
#include <cstdint>

namespace hm {

#ifdef HOOFMARCH_COUNT_OPERATIONS
// One run of the statement or operation with this opcode (its bits 0-27).
void count_operation_run(std::uint32_t opcode_number);
#define HM_COUNT_OPERATION_RUN(number) ::hm::count_operation_run(number)
#else
#define HM_COUNT_OPERATION_RUN(number) ((void)0)
#endif

}  // namespace hm
