#!/usr/bin/env bash
# Installs what is missing, builds Corvessa with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test headless; then builds the
# tests that share state between threads with ThreadSanitizer and runs those
# (CTest label "tsan") once more, and runs every fuzz target for 30 s
# (tests/fuzz/run.sh, all at once). The program's libraries are shared here:
# linked statically into each of the test programs, a sanitized build fills
# about 10 GB.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CORVESSA_TEST_BUILD_DIR:-$top/build-test}"
tsan_build="${build}-tsan"

bash "$top/scripts/install-deps.sh"

# ccache keys on the paths inside the checkout relative to it, so a fresh
# clone elsewhere on a machine that built before finds what it compiled.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1

# Runs a pass and says how long it took, for a slow machine's log.
timed() {
  local name="$1" started=$SECONDS
  shift
  "$@"
  echo "-- $name took $((SECONDS - started)) s"
}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVESSA_SANITIZE=ON \
      -DBUILD_SHARED_LIBS=ON >/dev/null
timed "the build" cmake --build "$build"
timed "the tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [ $# -eq 0 ] && (cd "$build" && ctest -N -L tsan | grep -q 'Total Tests: [1-9]'); then
  cmake -S "$top" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVESSA_TSAN=ON -DBUILD_SHARED_LIBS=ON \
        -DCORVESSA_BUILD_BENCH=OFF >/dev/null
  # Only the labelled tests and the fixture maker that sets them up.
  mapfile -t tsan_targets < <(cd "$build" && ctest -N -L tsan | sed -n 's/^ *Test *#[0-9]*: \(tst_[A-Za-z0-9_]*\)$/\1/p')
  timed "the ThreadSanitizer build" cmake --build "$tsan_build" --target corvessa_makefixtures "${tsan_targets[@]}"
  timed "the ThreadSanitizer tests" ctest --test-dir "$tsan_build" --output-on-failure -j "$(nproc)" -L tsan
fi

if [ $# -eq 0 ]; then
  CORVESSA_TEST_BUILD_DIR="$build" timed "the fuzz pass" bash "$top/tests/fuzz/run.sh" 30
fi
