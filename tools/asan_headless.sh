#!/usr/bin/env bash
# Builds the game with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and plays the sample module's campaign road
# headless (a new game, the first battle to its end, the debrief and the
# result menu, the world map, the looter band, a save from the in-game menu,
# a load from the main menu and the journey on), then three runs stopped by
# SIGTERM, as a closed window stops them: in the first game menu, in the
# middle of the battle and on the world map; then broken copies of the
# sample module whose loading stops the game with a fatal error (the error
# ends the program with exit status 255 and its message in the log, and
# nothing the exit tears down may touch what is already gone); then a
# recording played in a window (the offscreen video driver, OpenGL) on each
# drawing path, with shaders and fixed-function; then every recording of
# data/inputs/ replayed as the recorded-play tests replay it (seed 3, a home
# of its own), several at once. Any leak, memory error or undefined behaviour
# ends the run with its report; so does a line on standard error of the road
# (a recording's message boxes go there), a script error or warning in the
# road's log, or a recording that is not played out (one that says "The run
# ends when the program does." must end the program by itself, cleanly).
#
#   tools/asan_headless.sh [seed]
#
# The build folder is $HOOFMARCH_ASAN_BUILD_DIR (default build/asan); the log
# of each run is kept in that folder (asan_road_log.txt,
# asan_stopped_<where>_log.txt, asan_fatal_<case>_log.txt,
# asan_window_<path>_log.txt, asan_inputs/<recording>). Builds and replays
# use $HOOFMARCH_ASAN_JOBS processes (default: every core).
# HOOFMARCH_ASAN_PLANT=<file> adds that recording to the ones replayed (a
# planted fault, to see the check fail).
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

# fatal <case> <file> <from> <to> <message>: a copy of the data whose module
# file has <from> replaced by <to> (an empty <to> with <from> "CUT" keeps the
# file's first half, "GONE" removes the file): the start stops with the fatal
# error, exit status 255, the message the log's last error, and no sanitizer
# report.
fatal() {
  local case=$1 file=$2 from=$3 to=$4 message=$5
  echo "== a fatal error: $case"
  local here="$scratch/fatal/$case"
  mkdir -p "$here/home" "$here/documents"
  cp -r "$top/data" "$here/data"
  local target="$here/data/Modules/Sample/$file"
  if [ "$from" = CUT ]; then
    head -c $(( $(wc -c <"$target") / 2 )) "$target" >"$target.cut" && mv "$target.cut" "$target"
  elif [ "$from" = GONE ]; then
    rm -f "$target"
  else
    FROM=$from TO=$to perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$target"
  fi
  local status=0
  XDG_DATA_HOME="$here/home" XDG_CONFIG_HOME="$here/home" XDG_DOCUMENTS_DIR="$here/documents" \
    "$build/app/hoofmarch" --data "$here/data" --generated "$build/data" --headless --seed 3 --frames 300 \
    >"$here/out.txt" 2>"$here/err.txt" || status=$?
  cp "$here/home/Hoofmarch/ruv_log.txt" "$build/asan_fatal_${case}_log.txt" 2>/dev/null || true
  if [ "$status" -ne 255 ] || grep -q "Sanitizer\|runtime error" "$here/err.txt"; then
    cat "$here/err.txt"
    echo "FAILED: the fatal error $case (exit status $status, not 255)"
    exit 1
  fi
  if ! grep "^ERROR:" "$here/home/Hoofmarch/ruv_log.txt" | tail -n 1 | grep -qF "ERROR: $message"; then
    tail -n 3 "$here/home/Hoofmarch/ruv_log.txt"
    echo "FAILED: the fatal error $case is not logged as \"ERROR: $message\""
    exit 1
  fi
  grep "^ERROR:" "$here/home/Hoofmarch/ruv_log.txt" | tail -n 1
  rm -rf "$here"
}
fatal scripts_cut scripts.txt CUT "" "Unexpected End of File while reading file: Modules/Sample/scripts.txt, line"
fatal troops_gone troops.txt GONE "" "Unable to open Modules/Sample/troops.txt"
fatal faction_count factions.txt $'factionsfile version 1\n4' $'factionsfile version 1\n200' \
  "Too Many Factions: 200 (Max should be 128) (Modules/Sample/factions.txt, line 2)"
fatal map_icons map_icons.txt map_icons_file map_icons_fil "Invalid Map Icons File! (Modules/Sample/map_icons.txt, line 1)"
fatal party_troop parties.txt $'\n  1 4 5 0 0' $'\n  1 999 5 0 0' \
  "Load error: Invalid troop 999 in party p_looter_band (Modules/Sample/parties.txt, line 7)"
fatal resource_gone module.ini "load_mod_resource = sample_finishes" "load_mod_resource = sample_finishez" \
  "Unable to open file: Modules/Sample/Resource/sample_finishez.brf (named in Modules/Sample/module.ini, line 10)"

# window <path> <recording>: the recording played in a window of the
# offscreen video driver, at the headless run's size, on one drawing path
# ("shaders": its lines choosing the fixed-function path taken out).
window() {
  local path=$1 input=$2
  echo "== in a window, the $path drawing path: $(basename "$input")"
  local here="$scratch/window/$path"
  mkdir -p "$here/home" "$here/documents"
  cp -r "$top/data" "$here/data"
  { printf '0 config display_width 1904\n0 config display_height 1010\n'
    if [ "$path" = shaders ]; then grep -v "^0 config use_\(vertex\|pixel\)_shaders" "$input"; else cat "$input"; fi
  } >"$here/input.txt"
  local status=0
  # The graphics driver is a library loaded and let go while the program runs:
  # what it leaves behind is listed with no module to name. Such leaks are
  # reported, not failed; a leak with a frame of the program fails the run.
  (cd "$here/data" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    LSAN_OPTIONS=exitcode=0 \
    XDG_DATA_HOME="$here/home" XDG_CONFIG_HOME="$here/home" XDG_DOCUMENTS_DIR="$here/documents" \
    "$build/app/hoofmarch" --data "$here/data" --generated "$build/data" --seed 3 --input "$here/input.txt" \
    >"$here/out.txt" 2>"$here/err.txt") || status=$?
  cp "$here/home/Hoofmarch/ruv_log.txt" "$build/asan_window_${path}_log.txt" 2>/dev/null || true
  local leaks=$(awk '/leak of/ { block = 1 } block && /^ *#[0-9]+ / { print } /^$/ { block = 0 }' "$here/err.txt")
  if [ -n "$leaks" ]; then
    if echo "$leaks" | grep -v "#0 .*interceptor" | grep -q "(<unknown module>)$"; then
      grep "^SUMMARY: AddressSanitizer: .* leaked" "$here/err.txt" | sed 's/^/the graphics driver: /'
    fi
    if echo "$leaks" | grep -v "#0 .*interceptor" | grep -vq "(<unknown module>)$"; then
      cat "$here/err.txt"
      echo "FAILED: the window on the $path drawing path leaks"
      exit 1
    fi
  fi
  if [ "$status" -ne 0 ] || grep -q "ERROR: AddressSanitizer\|runtime error" "$here/err.txt"; then
    cat "$here/err.txt"
    echo "FAILED: the window on the $path drawing path (exit status $status)"
    exit 1
  fi
  if ! grep -q "^The recorded input is played out." "$here/home/Hoofmarch/ruv_log.txt"; then
    echo "FAILED: the window on the $path drawing path was not played out"
    exit 1
  fi
  # A run that fell back to the null device would have drawn nothing.
  if grep -q "null graphics device" "$here/home/Hoofmarch/ruv_log.txt"; then
    echo "FAILED: no OpenGL context for the window on the $path drawing path"
    exit 1
  fi
  grep -m 1 -i "opengl" "$here/home/Hoofmarch/ruv_log.txt" || true
  rm -rf "$here"
}
window fixed_function "$top/data/inputs/village_lane_without_shaders.txt"
window shaders "$top/data/inputs/village_lane_without_shaders.txt"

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
  if grep -q "^# The run ends when the program does." "$input"; then
    # The program ends itself before the recording's end: cleanly, through
    # its own clean-up, whose last step saves the options.
    if grep -q "^The recorded input is played out." "$here/home/Hoofmarch/ruv_log.txt" ||
      [ "$(tail -n 1 "$here/home/Hoofmarch/ruv_log.txt")" != "Saving options..." ]; then
      echo "FAILED: the recording $name did not end the program by itself"
      return 1
    fi
  elif ! grep -q "^The recorded input is played out." "$here/home/Hoofmarch/ruv_log.txt"; then
    echo "FAILED: the recording $name was not played out"
    return 1
  fi
  rm -rf "$here"
  echo "$name"
}
echo "== every recording of data/inputs/, $jobs at once"
rm -rf "$build/asan_inputs"
mkdir -p "$build/asan_inputs"
for input in "$top"/data/inputs/*.txt ${HOOFMARCH_ASAN_PLANT:-}; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 0.2; done
  name=$(basename "$input" .txt)
  (replay "$input" || touch "$scratch/failed_$name") >"$scratch/replay_$name.txt" 2>&1 &
done
wait
cat "$scratch"/replay_*.txt
if compgen -G "$scratch/failed_*" >/dev/null; then echo "FAILED: a recording"; exit 1; fi
echo "No leak or error reported. Logs: $build/asan_road_log.txt, $build/asan_stopped_*_log.txt, $build/asan_inputs/"
