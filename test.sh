#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
# The folder ./run.sh builds in, with the same settings: whichever of the two
# runs second compiles only what the first did not.
build=${HOOFMARCH_BUILD_DIR:-$top/build/game}
jobs=$(nproc)
"$top/scripts/configure.sh" "$build"
cmake --build "$build" -j "$jobs"
# Tests must not need a display or a sound card.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
