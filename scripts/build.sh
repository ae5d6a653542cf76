#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides): the targets named as arguments, or
# everything. The default
# RelWithDebInfo keeps line tables only (-g1): backtraces and profiles still name every line,
# and the build takes about a quarter less; configure Debug for a debugger session.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"
flags=()
if [ "$build_type" = RelWithDebInfo ]; then
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${flags[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
