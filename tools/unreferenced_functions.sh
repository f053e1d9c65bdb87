#!/usr/bin/env bash
# Functions of the program that no product binary uses: the game (app/hoofmarch) and every tool that
# tools/CMakeLists.txt builds. A function that only tests call, or that nothing calls at all, is listed,
# and the check fails on every one that tools/unreferenced_functions_allowed.txt does not name with its
# reason (and on an entry there that is no longer unreferenced, so that the list stays true).
#
#   tools/unreferenced_functions.sh [--build DIR] [--jobs N]
#
# How it works:
# - The program's libraries and the binaries' own files are compiled in a build folder of their own
#   (DIR, build/unreferenced without --build) at -O0 with -ffunction-sections -fdata-sections and
#   NDEBUG defined, as the product is built: -O0 inlines nothing, so a call within a file stays a call
#   the linker sees (an optimised build inlines a function at all its calls in its file, and the linker
#   would drop its own copy although it runs). The tests, the benchmarks and the data the build makes
#   are left out; only what the binaries link is compiled.
# - Each binary is linked again from its own link command with -Wl,--gc-sections and a link map
#   (-Wl,-Map); the project's libraries are handed over as their objects between --start-lib and
#   --end-lib, which the linker takes member by member as it takes an archive, so that the map names
#   each object by its path. The map lists every section the binary keeps. (--print-gc-sections names
#   only the sections dropped from objects the link took; an object no binary takes at all, and an
#   inline function's copy dropped as a duplicate, never appear in it.)
# - Every function section (.text.<mangled name>) of the project's objects that no binary keeps is a
#   function no binary references. A function of internal linkage (static, or in an anonymous
#   namespace) is matched by its object as well as its name; any other by its name, so that an inline
#   function kept from one object counts for its copies in the others.
# - Listed are the project's own functions (namespace hm, anonymous namespaces and the tools' global
#   functions), by their source file; template instances and lambdas are left out, as their names
#   repeat their template's or enclosing function's, and so are a class's destructors, copy and move
#   constructors and assignments, which belong to the class as a whole. An inline function from a
#   header is listed under "inline" with the files that emitted it.
# The full list is written to DIR/unreferenced.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/unreferenced
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: unreferenced_functions.sh [--build DIR] [--jobs N]" >&2; exit 2 ;;
  esac
done
allowed=$top/tools/unreferenced_functions_allowed.txt
for t in cmake ninja readelf c++filt awk; do
  command -v $t >/dev/null || { echo "unreferenced_functions.sh needs $t" >&2; exit 2; }
done

mkdir -p "$build"
build=$(cd "$build" && pwd)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -DNDEBUG" \
  -DCMAKE_C_FLAGS_DEBUG="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections" \
  -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections" -DHOOFMARCH_BUILD_TESTS=OFF -DHOOFMARCH_BUILD_BENCH=OFF \
  >"$build/unreferenced-configure.log" 2>&1 || { echo "configure failed: $build/unreferenced-configure.log" >&2; exit 1; }

# The product binaries: the game and every executable of tools/.
binaries=(app/hoofmarch)
for name in $(sed -n 's/^ *add_executable(\([A-Za-z0-9_]*\) .*/\1/p' "$top/tools/CMakeLists.txt"); do
  binaries+=("tools/$name")
done

work=$build/unreferenced-links
rm -rf "$work"
mkdir -p "$work"
cd "$build"
# Each binary's link command (without ninja's ": && ... && :" around it), and what it links of ours.
inputs=()
for b in "${binaries[@]}"; do
  name=${b##*/}
  ninja -t commands "$b" | tail -1 | sed -e 's/^: && //' -e 's/ && :$//' >"$work/$name.command"
  for word in $(cat "$work/$name.command"); do
    case $word in /*) ;; *.o | *.a) inputs+=("$word") ;; esac
  done
done
ninja -j "$jobs" $(printf '%s\n' "${inputs[@]}" | sort -u) >"$build/unreferenced-build.log" 2>&1 ||
  { echo "build failed: $build/unreferenced-build.log" >&2; exit 1; }

# The objects of each project library, by the library's path.
objects_of() {
  ninja -t query "$1" | awk '/^  input:/ { on = 1; next } /^  [a-z]/ { on = 0 } on && /^    [^|]/ { print $1 }'
}
: >"$work/objects"
for b in "${binaries[@]}"; do
  name=${b##*/}
  link=()
  for word in $(cat "$work/$name.command"); do
    case $word in
      /*) link+=("$word") ;;
      *.a)
        link+=(-Wl,--start-lib)
        for o in $(objects_of "$word"); do link+=("$o"); echo "$o" >>"$work/objects"; done
        link+=(-Wl,--end-lib) ;;
      *.o) link+=("$word"); echo "$word" >>"$work/objects" ;;
      *) link+=("$word") ;;
    esac
  done
  # The binary goes into the work folder, beside its map.
  for i in "${!link[@]}"; do
    if [ "${link[$i]}" = -o ]; then link[$((i + 1))]=$work/$name; fi
  done
  "${link[@]}" -Wl,--gc-sections -Wl,-Map="$work/$name.map" >"$work/$name.link.log" 2>&1 ||
    { echo "link of $b failed: $work/$name.link.log" >&2; exit 1; }
done

# Kept sections ("<object>:(.text.<name>)"), from every map.
cat "$work"/*.map | sed -n 's/^.* \([^ ]*\.o\):(\(\.text\.[^)]*\))$/\1 \2/p' | sort -u >"$work/kept"
# Every function section of the project's objects: object, section, G when it is an inline function's
# copy (a section group).
sort -u "$work/objects" | while read -r o; do
  readelf -SW "$o" | awk -v o="$o" '
    /^ *\[ *[0-9]+\] \.text\./ {
      sub(/^ *\[ *[0-9]+\] /, "")
      print o, $1, ($7 ~ /G/ ? "G" : "-")
    }'
done >"$work/sections"
awk '
  function local_name(s) { return s ~ /^\.text\._ZL/ || s ~ /_GLOBAL__N_/ }
  function key(o, s) { return local_name(s) ? o " " s : s }
  FNR == NR { kept[key($1, $2)] = 1; next }
  !(key($1, $2) in kept) && $2 ~ /^\.text\._Z/ { print $1, substr($2, 7), $3 }
' "$work/kept" "$work/sections" | sort -u >"$work/dropped"

# Demangled, the project's own, by source file.
cut -d' ' -f2 "$work/dropped" | c++filt >"$work/dropped.names"
paste -d'\t' "$work/dropped" "$work/dropped.names" | awk -F'\t' -v top="$top" '
  # The name without its parameter list (and the qualifiers after it).
  function bare(n,   depth, i, c) {
    depth = 0
    for (i = length(n); i > 0; --i) {
      c = substr(n, i, 1)
      if (c == ")") ++depth
      else if (c == "(" && --depth == 0) return substr(n, 1, i - 1)
    }
    return n
  }
  {
    split($1, f, " ")
    name = $2
    b = bare(name)
    if (name ~ /\{lambda\(/ || b ~ /[<>]/) next                      # lambdas and template instances
    if (b !~ /^(hm::|\(anonymous namespace\)::)/ && b ~ /::/) next   # classes of other libraries
    if (b ~ /^(__|operator)/) next                                     # helpers of the compiler and the libraries
    if (f[2] ~ /D[012]Ev$/) next                                       # destructors (go with the class)
    source = f[1]
    sub(/CMakeFiles\/[^\/]*\.dir\//, "", source)
    sub(/\.o$/, "", source)
    # Source of a library compiled into ours (a backend of the tool window) is not ours.
    if (system("test -f \"" top "/" source "\"") != 0) next
    if (f[3] != "G") { print source "\t" name; next }
    if (name in inline) inline[name] = inline[name] ", " source
    else inline[name] = source
  }
  END { for (n in inline) print "inline (" inline[n] ")\t" n }
' | sort -t$'\t' -k1,1 -k2,2 | uniq |
  # A class's copy and move constructors and assignments go with the class.
  { grep -vE $'\t''(.*::)?([A-Za-z_0-9]+)::(\2|operator=)\(([A-Za-z_0-9:]*::)?\2( const)?&&?\)$' || [ $? -eq 1 ]; } \
  >"$work/unreferenced.tsv"
awk -F'\t' '{ print $1 ": " $2 }' "$work/unreferenced.tsv" >"$build/unreferenced.txt"

# Held against the allowed list: "<function as listed>  # <why it stays>".
sed -n 's/^\([^#].*[^ ]\) *# .*/\1/p' "$allowed" | sort -u >"$work/allowed"
cut -f2 "$work/unreferenced.tsv" | sort -u >"$work/listed"
unlisted=$(awk -F'\t' 'FNR == NR { ok[$0] = 1; next } !($2 in ok) { print "  " $1 ": " $2 }' \
  "$work/allowed" "$work/unreferenced.tsv")
stale=$(comm -23 "$work/allowed" "$work/listed" | sed 's/^/  /')
total=$(wc -l <"$work/unreferenced.tsv")
echo "${#binaries[@]} binaries linked; $total project functions none of them references ($build/unreferenced.txt)."
status=0
if [ -n "$unlisted" ]; then
  echo "Functions no product binary references, not in tools/unreferenced_functions_allowed.txt:"
  echo "$unlisted"
  echo "Call each where the program needs it, move a test's helper to the tests' support, remove what nothing"
  echo "needs, or give it a line with its reason in tools/unreferenced_functions_allowed.txt."
  status=1
fi
if [ -n "$stale" ]; then
  echo "Entries of tools/unreferenced_functions_allowed.txt that a product binary now references (or that no"
  echo "longer exist); remove them:"
  echo "$stale"
  status=1
fi
exit $status
