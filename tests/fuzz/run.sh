#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs every one of them at once for the given
# number of seconds (default 30), seeded from the test's audio files. Fails
# when a target crashes, a sanitizer reports, or one input takes more than
# 10 s; the input that did it is kept in build-fuzz/findings/.
#
#   tests/fuzz/run.sh [seconds] [folder of audio files]
#
# The folder defaults to the one scripts/test.sh generates. What a run finds
# new is kept in build-fuzz/corpus/ and seeds the next run.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-30}"
fixtures="${2:-${CORVESSA_TEST_BUILD_DIR:-$top/build-test}/tests/fixtures}"
build="${CORVESSA_FUZZ_BUILD_DIR:-$top/build-fuzz}"

if ! ls "$fixtures"/*.mp3 >/dev/null 2>&1; then
  echo "No audio files in $fixtures: run scripts/test.sh first, or name the folder." >&2
  exit 2
fi

cmake -S "$top/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

# The seeds of each target: the audio files it reads. The tag reader takes
# its suffix from the first byte of the input (its place in this list).
rm -rf "$build/seeds"
seed() {
  local target="$1"; shift
  mkdir -p "$build/seeds/$target"
  for pattern in "$@"; do
    cp "$fixtures"/$pattern "$build/seeds/$target/" 2>/dev/null || true
  done
}
seed fuzz_mp3decoder '*.mp3'
seed fuzz_mp3scan '*.mp3'
seed fuzz_flacdecoder '*.flac'
seed fuzz_vorbisdecoder '*.ogg'
seed fuzz_sndfiledecoder '*.wav'
mkdir -p "$build/seeds/fuzz_tagreader"
index=0
for suffix in mp3 flac fla ogg wav mp4; do
  for file in "$fixtures"/*."$suffix"; do
    [ -e "$file" ] || continue
    { printf "\\$(printf '%03o' "$index")"; cat "$file"; } >"$build/seeds/fuzz_tagreader/$(basename "$file")"
  done
  index=$((index + 1))
done

# The playlist readers start from small playlists of each kind.
mkdir -p "$build/seeds/fuzz_m3ureader" "$build/seeds/fuzz_wplreader" "$build/seeds/fuzz_nmlreader"
printf '#EXTM3U\n#EXTINF:215,Artist - Title\nsong.mp3\n./sub/b.mp3\n..\\x\\c.mp3\n\n  E:\\Music\\d.mp3  \n' \
  >"$build/seeds/fuzz_m3ureader/list.m3u"
printf '\xff\xfe#\0E\0X\0T\0\n\0a\0.\0m\0p\0003\0' >"$build/seeds/fuzz_m3ureader/utf16.m3u"
printf '<?wpl version="1.0"?><smil><head><title>Set</title></head><body><seq><media src="..\\a.mp3"/><media src="./b.mp3"/><media src="C:\\M\\c.mp3"/></seq></body></smil>' \
  >"$build/seeds/fuzz_wplreader/set.wpl"
printf '<?xml version="1.0" encoding="UTF-8" standalone="no" ?><NML VERSION="19"><COLLECTION ENTRIES="1"><ENTRY><LOCATION DIR="/:Music/:" FILE="a.mp3" PATH="C:\\Music\\" VOLUME="C:"/></ENTRY></COLLECTION><PLAYLISTS><NODE TYPE="FOLDER" NAME="$ROOT"><SUBNODES COUNT="1"><NODE TYPE="PLAYLIST" NAME="Warm up"><PLAYLIST ENTRIES="1" TYPE="LIST"><ENTRY><PRIMARYKEY TYPE="TRACK" KEY="C:/:Music/:a.mp3"></PRIMARYKEY></ENTRY></PLAYLIST></NODE></SUBNODES></NODE></PLAYLISTS></NML>' \
  >"$build/seeds/fuzz_nmlreader/collection.nml"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# CORVESSA_FUZZ_TARGETS names the targets to run when not all of them.
read -r -a targets <<<"${CORVESSA_FUZZ_TARGETS:-fuzz_mp3decoder fuzz_flacdecoder fuzz_vorbisdecoder fuzz_sndfiledecoder fuzz_tagreader fuzz_mp3scan fuzz_m3ureader fuzz_wplreader fuzz_nmlreader}"
mkdir -p "$build/findings" "$build/logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  timeout --kill-after=30 $((seconds + 300)) "$build/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$build/corpus/$target" "$build/seeds/$target" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/${targets[$i]}.log" | grep -o '[0-9]*$' || true)
    echo "${targets[$i]}: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    failed=1
    echo "${targets[$i]}: FAILED (log: $build/logs/${targets[$i]}.log)"
    tail -n 60 "$build/logs/${targets[$i]}.log"
  fi
done
exit "$failed"
