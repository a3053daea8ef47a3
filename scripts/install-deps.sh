#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; installs nothing already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6sql6-sqlite libqt6sql6-psql
  googletest libgmock-dev libgtest-dev libbenchmark-dev
  qt6-remoteobjects-dev libqt6remoteobjects6 libqt6remoteobjects6-bin
  fonts-wqy-microhei qt6-translations-l10n xvfb xauth
  postgresql tzdata
  libssl-dev openssl libsodium-dev libsqlite3-dev zlib1g-dev
  dpkg-dev file lintian
  clang libclang-rt-14-dev llvm clang-tidy-14
  qt6-httpserver-dev qt6-websockets-dev openssl chromium chromium-driver python3-selenium
  nats-server libnats-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
