#!/usr/bin/env bash
# Configures the build folder both ./run.sh and ./test.sh build in:
#
#   scripts/configure.sh <build folder>
#
# One folder and one set of settings for both, so that the game, its tools and
# the tests share every object: ./run.sh builds the game and the tools in it,
# ./test.sh everything, and whichever runs second compiles only what the first
# did not. The settings are given in full each time, so a folder configured
# otherwise by hand is brought back to them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/configure.sh <build folder>}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOOFMARCH_BUILD_TESTS=ON -DHOOFMARCH_BUILD_BENCH=ON -DHOOFMARCH_FUZZ=OFF
