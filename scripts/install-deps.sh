#!/usr/bin/env bash
# Installs, through apt, exactly the Debian packages Corvessa needs that are
# not yet on this machine. Safe to run again: it does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev libqt6opengl6-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  libtag1-dev libflac++-dev libmpg123-dev libogg-dev libvorbis-dev libsndfile1-dev
  libsamplerate0-dev portaudio19-dev libpulse-dev libasound2-dev libjack-jackd2-dev
  libgl-dev libxcb1-dev libxcb-xtest0-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core openbox
  sox libsox-fmt-mp3 lame flac vorbis-tools id3v2
  pulseaudio pulseaudio-utils libasound2-plugins
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
