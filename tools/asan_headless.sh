#!/usr/bin/env bash
# Builds the game with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and plays the sample module's campaign road
# headless (a new game, the first battle to its end, the debrief and the
# result menu, the world map, the looter band, a save from the in-game menu,
# a load from the main menu and the journey on), then three runs stopped by
# SIGTERM, as a closed window stops them: in the first game menu, in the
# middle of the battle and on the world map; then every recording of
# data/inputs/ replayed as the recorded-play tests replay it (seed 3, a home
# of its own), several at once. Any leak, memory error or undefined behaviour
# ends the run with its report; so does a line on standard error of the road
# (a recording's message boxes go there), a script error or warning in the
# road's log, or a recording that is not played out.
#
#   tools/asan_headless.sh [seed]
#
# The build folder is $HOOFMARCH_ASAN_BUILD_DIR (default build/asan); the log
# of each run is kept in that folder (asan_road_log.txt,
# asan_stopped_<where>_log.txt, asan_inputs/<recording>). Builds and replays
# use $HOOFMARCH_ASAN_JOBS processes (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HOOFMARCH_ASAN_BUILD_DIR:-$top/build/asan}
seed=${1:-7}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOOFMARCH_BUILD_TESTS=OFF -DHOOFMARCH_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
jobs=${HOOFMARCH_ASAN_JOBS:-$(nproc)}
cmake --build "$build" --target hoofmarch -j "$jobs"

# The game writes its log into the user's folder (here the scratch home); the
# data folder is a copy all the same, so that a stray write cannot touch the
# source tree. The module's generated files stay behind the build's data folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$top/data" "$scratch/data"
mkdir -p "$scratch/home"
export XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
game=("$build/app/hoofmarch" --data "$scratch/data" --generated "$build/data" --headless --seed "$seed")

export XDG_DOCUMENTS_DIR="$scratch/documents"
mkdir -p "$XDG_DOCUMENTS_DIR"

echo "== the campaign road (seed $seed)"
"${game[@]}" 2>"$scratch/full.err" || { cat "$scratch/full.err"; echo "FAILED: the full run"; exit 1; }
if [ -s "$scratch/full.err" ]; then cat "$scratch/full.err"; echo "FAILED: the full run wrote to standard error"; exit 1; fi
cp "$scratch/home/Hoofmarch/ruv_log.txt" "$build/asan_road_log.txt"
grep -E "^(Mission over|Game menu|Travelling|Saving the game|Loaded from|The road is done)" "$scratch/home/Hoofmarch/ruv_log.txt"
if grep -q "SCRIPT ERROR\|WARNING" "$scratch/home/Hoofmarch/ruv_log.txt"; then
  grep "SCRIPT ERROR\|WARNING" "$scratch/home/Hoofmarch/ruv_log.txt"
  echo "FAILED: the road's log holds a script error or warning"
  exit 1
fi
grep -q "^The road is done." "$scratch/home/Hoofmarch/ruv_log.txt" || { echo "FAILED: the road did not end"; exit 1; }

# stopped <where> <log line> <later line> [arguments]: a run stopped by
# SIGTERM a moment after its log shows the line, before it shows the later one.
stopped() {
  local where=$1 line=$2 later=$3
  shift 3
  echo "== stopped by SIGTERM $where"
  rm -f "$scratch/home/Hoofmarch/ruv_log.txt"
  "${game[@]}" "$@" 2>"$scratch/term.err" &
  local pid=$!
  for _ in $(seq 1 6000); do
    grep -q "$line" "$scratch/home/Hoofmarch/ruv_log.txt" 2>/dev/null && break
    sleep 0.02
  done
  sleep 0.1
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$scratch/term.err" ]; then
    cat "$scratch/term.err"
    echo "FAILED: the run stopped $where (exit status $status)"
    exit 1
  fi
  grep -q "$line" "$scratch/home/Hoofmarch/ruv_log.txt" || { echo "FAILED: the run never got $where"; exit 1; }
  if grep -q "$later" "$scratch/home/Hoofmarch/ruv_log.txt"; then echo "FAILED: the run was not stopped $where"; exit 1; fi
  cp "$scratch/home/Hoofmarch/ruv_log.txt" "$build/asan_stopped_${where// /_}_log.txt"
  tail -n 2 "$scratch/home/Hoofmarch/ruv_log.txt"
}
# Recorded input that presses nothing: the first game menu waits there. Its
# last event lies far ahead, since a recording's run ends a few seconds after
# its last event and headless frames pass faster than the stop comes.
printf '1 move 0 0\n1000000 move 0 0\n' >"$scratch/idle.txt"
stopped "in a game menu" "^Switching to menu window" "^begin_setup" --input "$scratch/idle.txt"
stopped "in the battle" "^end_setup" "^Mission over"
# The journey after the load: thirty seconds of the map.
stopped "on the world map" "^Travelling on toward" "^The road is done"

# replay <recording>: one recording in a data folder and a home of its own,
# as the recorded-play tests give it; its log kept beside the build.
replay() {
  local input=$1 name
  name=$(basename "$input" .txt)
  local here="$scratch/replays/$name"
  mkdir -p "$here/home" "$here/documents"
  cp -r "$top/data" "$here/data"
  local status=0
  (cd "$here/data" && XDG_DATA_HOME="$here/home" XDG_CONFIG_HOME="$here/home" XDG_DOCUMENTS_DIR="$here/documents" \
    "$build/app/hoofmarch" --data "$here/data" --generated "$build/data" --headless --seed 3 --input "$input" \
    2>"$here/err.txt") || status=$?
  cp "$here/home/Hoofmarch/ruv_log.txt" "$build/asan_inputs/$name.txt" 2>/dev/null || true
  # A recording may show message boxes, which a run without a window writes
  # to standard error; a sanitizer's report fails it.
  if [ "$status" -ne 0 ] || grep -q "Sanitizer\|runtime error" "$here/err.txt"; then
    cat "$here/err.txt"
    echo "FAILED: the recording $name (exit status $status)"
    return 1
  fi
  if ! grep -q "^The recorded input is played out." "$here/home/Hoofmarch/ruv_log.txt"; then
    echo "FAILED: the recording $name was not played out"
    return 1
  fi
  rm -rf "$here"
  echo "$name"
}
echo "== every recording of data/inputs/, $jobs at once"
rm -rf "$build/asan_inputs"
mkdir -p "$build/asan_inputs"
for input in "$top"/data/inputs/*.txt; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  name=$(basename "$input" .txt)
  (replay "$input" || touch "$scratch/failed_$name") >"$scratch/replay_$name.txt" 2>&1 &
done
wait
cat "$scratch"/replay_*.txt
if compgen -G "$scratch/failed_*" >/dev/null; then echo "FAILED: a recording"; exit 1; fi
echo "No leak or error reported. Logs: $build/asan_road_log.txt, $build/asan_stopped_*_log.txt, $build/asan_inputs/"
