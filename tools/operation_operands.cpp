// What the parameters of the script operations name: the records whose tables
// a constant there must fall within, and the parameters an operation stores
// into. Parameters of other kinds (parties, agents, counts, flags) are not
// listed: their values exist only while the game runs, or any number does.
#include "tools/operation_operands.h"

#include <algorithm>
#include <iterator>

namespace hm::tools {

namespace {

using k = operand_kind;

// Sorted by opcode, then parameter.
constexpr operand_use kUses[] = {
    // The loops' variables and the fetched script parameters.
    {6, 0, k::lvalue}, {7, 0, k::lvalue}, {11, 0, k::lvalue}, {12, 0, k::lvalue}, {15, 0, k::lvalue},
    {21, 0, k::lvalue}, {22, 0, k::lvalue}, {23, 0, k::lvalue},
    // The operations.
    {47, 0, k::troop}, {60, 0, k::string}, {110, 0, k::troop}, {150, 0, k::item_kind}, {151, 0, k::troop},
    {151, 1, k::item_kind}, {152, 0, k::troop}, {153, 0, k::troop}, {154, 0, k::troop}, {600, 0, k::sound},
    {900, 0, k::presentation}, {901, 0, k::presentation}, {910, 0, k::lvalue}, {910, 1, k::string},
    {911, 0, k::lvalue}, {911, 1, k::mesh}, {912, 0, k::lvalue}, {912, 1, k::string}, {913, 0, k::lvalue},
    {913, 1, k::mesh}, {913, 2, k::mesh}, {914, 0, k::lvalue}, {915, 0, k::lvalue}, {916, 0, k::lvalue},
    {917, 0, k::lvalue}, {918, 0, k::lvalue}, {918, 1, k::mesh}, {918, 2, k::mesh}, {920, 1, k::string},
    {925, 1, k::position_register}, {926, 1, k::position_register}, {929, 1, k::position_register},
    {930, 1, k::position_register}, {931, 1, k::string}, {938, 0, k::lvalue}, {938, 2, k::tableau},
    {939, 0, k::lvalue}, {939, 2, k::tableau}, {940, 0, k::lvalue}, {940, 1, k::string}, {980, 0, k::string},
    {990, 0, k::lvalue}, {1062, 1, k::troop}, {1100, 1, k::party_template}, {1105, 0, k::string},
    {1106, 0, k::string}, {1108, 0, k::troop}, {1108, 1, k::tableau}, {1109, 0, k::faction}, {1109, 1, k::tableau},
    {1110, 1, k::tableau}, {1111, 0, k::quest}, {1111, 1, k::tableau}, {1112, 0, k::quest}, {1113, 0, k::quest},
    {1113, 2, k::string}, {1120, 0, k::string}, {1121, 0, k::string}, {1121, 1, k::string}, {1122, 0, k::string},
    {1171, 0, k::item_kind}, {1203, 0, k::troop}, {1204, 0, k::troop}, {1210, 0, k::troop}, {1215, 0, k::troop},
    {1216, 0, k::troop}, {1233, 0, k::troop}, {1250, 0, k::troop}, {1250, 1, k::scene}, {1251, 0, k::troop},
    {1261, 0, k::scene}, {1264, 1, k::troop}, {1265, 1, k::troop}, {1270, 0, k::faction}, {1270, 1, k::faction},
    {1275, 0, k::faction}, {1275, 1, k::string}, {1276, 0, k::faction}, {1280, 0, k::quest}, {1280, 1, k::troop},
    {1281, 0, k::quest}, {1282, 0, k::quest}, {1283, 0, k::quest}, {1284, 0, k::quest}, {1285, 0, k::quest},
    {1286, 0, k::quest}, {1290, 0, k::quest}, {1291, 0, k::quest}, {1291, 1, k::string}, {1304, 0, k::menu},
    {1493, 0, k::item_kind}, {1505, 0, k::troop}, {1506, 0, k::lvalue}, {1506, 1, k::troop}, {1507, 0, k::troop},
    {1508, 0, k::troop}, {1509, 0, k::troop}, {1510, 0, k::troop}, {1511, 0, k::troop}, {1512, 0, k::troop},
    {1515, 0, k::lvalue}, {1515, 1, k::troop}, {1520, 0, k::troop}, {1521, 0, k::troop}, {1522, 0, k::troop},
    {1523, 0, k::troop}, {1525, 0, k::troop}, {1528, 0, k::troop}, {1529, 0, k::troop}, {1530, 0, k::troop},
    {1530, 1, k::item_kind}, {1531, 0, k::troop}, {1531, 1, k::item_kind}, {1532, 0, k::troop},
    {1533, 0, k::troop}, {1534, 0, k::troop}, {1535, 0, k::troop}, {1535, 1, k::item_kind}, {1536, 0, k::troop},
    {1536, 1, k::item_kind}, {1537, 0, k::lvalue}, {1537, 1, k::troop}, {1538, 0, k::lvalue}, {1538, 1, k::troop},
    {1539, 0, k::troop}, {1539, 1, k::troop}, {1540, 0, k::lvalue}, {1540, 1, k::troop}, {1541, 0, k::lvalue},
    {1541, 1, k::troop}, {1542, 0, k::lvalue}, {1542, 1, k::troop}, {1543, 0, k::troop}, {1543, 2, k::item_kind},
    {1544, 0, k::troop}, {1550, 0, k::troop}, {1550, 1, k::faction}, {1560, 0, k::troop}, {1561, 0, k::lvalue},
    {1561, 1, k::troop}, {1570, 0, k::lvalue}, {1570, 1, k::item_kind}, {1601, 0, k::lvalue}, {1602, 0, k::lvalue},
    {1605, 1, k::string}, {1608, 0, k::lvalue}, {1609, 0, k::lvalue}, {1610, 1, k::troop}, {1611, 1, k::troop},
    {1612, 1, k::troop}, {1613, 1, k::troop}, {1614, 1, k::troop}, {1615, 1, k::troop}, {1616, 1, k::troop},
    {1618, 1, k::troop}, {1619, 1, k::troop}, {1620, 1, k::faction}, {1625, 0, k::position_register},
    {1626, 1, k::position_register}, {1627, 0, k::position_register}, {1627, 1, k::position_register},
    {1628, 0, k::position_register}, {1628, 1, k::position_register}, {1630, 0, k::lvalue}, {1630, 2, k::troop},
    {1631, 0, k::lvalue}, {1631, 2, k::troop}, {1632, 0, k::lvalue}, {1632, 2, k::troop}, {1633, 0, k::lvalue},
    {1634, 0, k::lvalue}, {1642, 1, k::position_register}, {1650, 0, k::lvalue}, {1651, 0, k::lvalue},
    {1652, 0, k::lvalue}, {1655, 0, k::lvalue}, {1656, 0, k::lvalue}, {1665, 0, k::lvalue}, {1669, 1, k::string},
    {1671, 0, k::lvalue}, {1675, 1, k::party_template}, {1676, 1, k::map_icon}, {1677, 1, k::map_icon},
    {1678, 1, k::particle_system}, {1680, 0, k::lvalue}, {1681, 0, k::lvalue}, {1685, 0, k::lvalue},
    {1690, 0, k::lvalue}, {1694, 0, k::lvalue}, {1695, 0, k::lvalue}, {1696, 0, k::lvalue}, {1700, 0, k::lvalue},
    {1701, 0, k::lvalue}, {1705, 0, k::lvalue}, {1709, 0, k::position_register}, {1710, 0, k::position_register},
    {1711, 1, k::position_register}, {1714, 0, k::lvalue}, {1715, 0, k::lvalue}, {1716, 0, k::lvalue},
    {1717, 0, k::lvalue}, {1718, 0, k::lvalue}, {1719, 0, k::lvalue}, {1720, 0, k::lvalue}, {1723, 0, k::lvalue},
    {1726, 0, k::lvalue}, {1727, 0, k::lvalue}, {1729, 1, k::item_kind}, {1730, 1, k::position_register},
    {1731, 0, k::position_register}, {1738, 0, k::lvalue}, {1739, 0, k::lvalue}, {1750, 1, k::sound},
    {1770, 0, k::lvalue}, {1772, 0, k::lvalue}, {1780, 0, k::position_register}, {1784, 0, k::lvalue},
    {1785, 0, k::lvalue}, {1786, 0, k::lvalue}, {1787, 0, k::lvalue}, {1791, 2, k::position_register},
    {1792, 0, k::lvalue}, {1794, 0, k::position_register}, {1810, 0, k::lvalue}, {1810, 1, k::scene_prop},
    {1811, 0, k::lvalue}, {1811, 1, k::scene_prop}, {1890, 0, k::scene_prop}, {1890, 1, k::scene_prop},
    {1910, 0, k::scene}, {1920, 0, k::troop}, {1940, 0, k::mission_template}, {1941, 0, k::mission_template},
    {1942, 0, k::mission_template}, {1942, 2, k::item_kind}, {1965, 0, k::particle_system},
    {1968, 0, k::particle_system}, {1969, 0, k::particle_system}, {1971, 0, k::item_kind}, {1972, 0, k::troop},
    {1973, 0, k::item_kind}, {1974, 0, k::scene_prop}, {1980, 0, k::tableau}, {1980, 2, k::position_register},
    {1981, 0, k::tableau}, {1982, 0, k::tableau}, {1983, 0, k::tableau}, {1988, 0, k::position_register},
    {1990, 0, k::position_register}, {1991, 0, k::position_register}, {1992, 0, k::mesh},
    {1992, 1, k::position_register}, {1993, 0, k::mesh}, {1993, 1, k::position_register}, {1994, 0, k::map_icon},
    {1994, 1, k::position_register}, {1995, 0, k::troop}, {1995, 1, k::position_register}, {1996, 0, k::item_kind},
    {1996, 1, k::position_register}, {2000, 0, k::mesh}, {2000, 1, k::position_register},
    {2000, 2, k::position_register}, {2002, 0, k::lvalue}, {2010, 0, k::position_register},
    {2011, 0, k::position_register}, {2012, 0, k::position_register}, {2013, 0, k::lvalue},
    {2016, 0, k::position_register}, {2022, 1, k::string}, {2031, 0, k::mesh}, {2032, 0, k::tableau},
    {2032, 2, k::position_register}, {2041, 0, k::troop}, {2042, 0, k::troop}, {2049, 0, k::troop},
    {2051, 0, k::troop}, {2060, 0, k::menu}, {2071, 0, k::lvalue}, {2072, 0, k::lvalue}, {2105, 0, k::lvalue},
    {2106, 0, k::lvalue}, {2107, 0, k::lvalue}, {2108, 0, k::lvalue}, {2109, 0, k::lvalue}, {2110, 0, k::lvalue},
    {2111, 0, k::lvalue}, {2112, 0, k::lvalue}, {2113, 0, k::lvalue}, {2114, 0, k::lvalue}, {2115, 0, k::lvalue},
    {2116, 0, k::lvalue}, {2117, 0, k::lvalue}, {2119, 0, k::lvalue}, {2120, 0, k::lvalue}, {2121, 0, k::lvalue},
    {2122, 0, k::lvalue}, {2123, 0, k::lvalue}, {2125, 0, k::lvalue}, {2126, 0, k::lvalue}, {2127, 0, k::lvalue},
    {2128, 0, k::lvalue}, {2129, 0, k::lvalue}, {2130, 0, k::lvalue}, {2131, 0, k::lvalue}, {2133, 0, k::lvalue},
    {2135, 0, k::lvalue}, {2136, 0, k::lvalue}, {2149, 1, k::troop}, {2160, 2, k::troop}, {2161, 2, k::troop},
    {2165, 1, k::troop}, {2165, 2, k::item_kind}, {2167, 1, k::item_kind}, {2170, 2, k::troop},
    {2171, 1, k::troop}, {2172, 1, k::troop}, {2173, 1, k::troop}, {2175, 1, k::troop}, {2176, 1, k::troop},
    {2190, 1, k::faction}, {2190, 2, k::faction}, {2230, 0, k::lvalue}, {2230, 1, k::item_kind},
    {2231, 0, k::lvalue}, {2231, 1, k::troop}, {2240, 0, k::lvalue}, {2250, 0, k::lvalue}, {2251, 0, k::lvalue},
    {2251, 1, k::troop}, {2252, 0, k::lvalue}, {2252, 1, k::troop}, {2254, 0, k::lvalue}, {2257, 0, k::lvalue},
    {2258, 0, k::lvalue}, {2259, 0, k::lvalue}, {2261, 0, k::lvalue}, {2261, 1, k::quest}, {2262, 0, k::lvalue},
    {2262, 1, k::quest}, {2263, 0, k::lvalue}, {2263, 1, k::quest}, {2270, 0, k::lvalue}, {2271, 0, k::lvalue},
    {2272, 0, k::lvalue}, {2281, 0, k::lvalue}, {2290, 0, k::lvalue}, {2291, 0, k::lvalue},
    {2292, 0, k::position_register}, {2293, 0, k::lvalue}, {2294, 0, k::lvalue}, {2310, 0, k::lvalue},
    {2310, 1, k::party_template}, {2311, 0, k::lvalue}, {2311, 1, k::party_template},
    {2319, 0, k::string_register}, {2320, 0, k::string_register}, {2322, 0, k::string_register},
    {2322, 1, k::troop}, {2323, 0, k::string_register}, {2323, 1, k::troop}, {2324, 0, k::string_register},
    {2324, 1, k::troop}, {2325, 0, k::string_register}, {2325, 1, k::item_kind}, {2326, 0, k::string_register},
    {2326, 1, k::item_kind}, {2327, 0, k::string_register}, {2327, 1, k::item_kind}, {2330, 0, k::string_register},
    {2332, 0, k::string_register}, {2335, 0, k::string_register}, {2335, 1, k::faction},
    {2336, 0, k::string_register}, {2336, 1, k::quest}, {2340, 0, k::string_register},
    {2341, 0, k::string_register}, {2341, 1, k::troop}, {2342, 0, k::string_register},
    {2343, 0, k::string_register}, {2343, 1, k::faction}, {2344, 0, k::string_register}, {2344, 1, k::quest},
    {2360, 0, k::lvalue}, {2380, 0, k::lvalue}, {2381, 0, k::lvalue}, {2382, 0, k::lvalue}, {2383, 0, k::lvalue},
    {2384, 0, k::lvalue}, {2385, 0, k::lvalue},
};

}  // namespace

// Looks up the entries of one operation in kUses. The search works only because the table is
// ordered by opcode and then by parameter; an entry added out of order can hide itself or its
// neighbours from lower_bound. The number is compared exactly, so it must already be cut down to
// the opcode bits. For 910 the result is two entries, {910, 0, lvalue} then {910, 1, string}. For
// 920 it is one entry, parameter 1, since parameter 0 is not listed. For 8, which no entry names,
// and for any number above 2385, the last opcode listed, the result is empty.
std::span<const operand_use> operand_uses(std::uint32_t opcode_number) {
  // The comparator looks at the opcode alone, so every entry of the wanted opcode counts as equal.
  // first therefore lands on the lowest of them, which by the table's order holds the lowest
  // listed parameter. For 151 it stops at {151, 0, troop}. For 8 it stops at {11, 0, lvalue}, the
  // first entry with a larger opcode. For a number past the last entry it returns the end of the
  // table.
  const auto first = std::lower_bound(std::begin(kUses), std::end(kUses), opcode_number,
                                      [](const operand_use& u, std::uint32_t n) { return u.opcode < n; });
  // From first, last walks forward over the entries that share the opcode. The end check comes
  // before the dereference, because first is the end itself when the number lies past the table.
  // An opcode has only a few entries, so the walk stays short. For 151, last stops at {152, 0,
  // troop}, one past {151, 1, item_kind}. For 8, first already holds another opcode, so last does
  // not move and the range is empty.
  auto last = first;
  while (last != std::end(kUses) && last->opcode == opcode_number) ++last;
  // The span views kUses in place, from first up to but not including last, and copies nothing.
  // kUses is a namespace-scope constexpr array that lives for the whole program, so a caller may
  // keep the span as long as it likes. An empty span, with first equal to last, is the answer for
  // an operation with no listed parameter. The entries keep the table's order, so a caller walking
  // the span meets the parameters in rising order, as 913's 0, 1 and 2.
  return {first, last};
}

}  // namespace hm::tools
