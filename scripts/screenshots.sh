#!/usr/bin/env bash
# Takes the manual's pictures again, from real use: builds the picture
# program (tests/app/screenshots.cpp) and runs it on a virtual X display with
# the silent sound output. It makes a small tagged collection, imports it,
# queues and plays a set, and saves the window, the player, the instrument
# panel, the track popup and the four styles into docs/manual/images/. Then
# the style demo, and the options pages through the German-texts test when
# this checkout has it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CORVESSA_SCREENSHOT_BUILD_DIR:-$top/build-screenshots}"
images="$top/docs/manual/images"

bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVESSA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target corvessa_screenshots corvessa_styledemo

mkdir -p "$images"
export CORVESSA_AUDIO_OUTPUT=null QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/tests/app/corvessa_screenshots" "$images"
xvfb-run -a -s "-screen 0 1600x1000x24" "$build/tests/frame/corvessa_styledemo" "$images/styles-demo.png"

if (cd "$build" && ctest -N -R '^tst_germantexts$' | grep -q 'Total Tests: [1-9]'); then
  cmake --build "$build" --target tst_germantexts
  (cd "$build" && CORVESSA_SCREENSHOT_DIR="$images" ctest -R '^tst_germantexts$' --output-on-failure)
else
  echo "No test tst_germantexts in this checkout: the pictures of the options pages are left as they are."
fi
