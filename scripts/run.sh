#!/usr/bin/env bash
# Installs what is missing, builds Corvessa and starts it. Arguments are
# handed to the program (-d <library>, -s <settings>, or a file to play).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start_dir="$PWD"

bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCORVESSA_BUILD_TESTS=OFF -DCORVESSA_BUILD_BENCH=OFF >/dev/null
cmake --build "$top/build" --target corvessa

cd "$start_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Corvessa on a virtual X display (Xvfb). Nothing will appear on screen."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$top/build/corvessa" "$@"
fi
exec "$top/build/corvessa" "$@"
