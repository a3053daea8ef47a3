#!/usr/bin/env bash
# Installs what is missing, builds, and starts the seat-map monitor host on the simulated call centre
# (300 agents unless --agents N is passed on).
# Without a display it runs under Xvfb, saves a screenshot to screenshots/ and quits.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${MONVISTA_PRESET:-release}

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

host=build/$preset/bin/monvista-host
if [ ! -x "$host" ]; then
  echo "Built. The seat-map monitor host program (monvista-host) is not part of this build yet."
  exit 0
fi

mkdir -p screenshots
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" "$@"
fi
shot=$PWD/screenshots/monvista-host.png
echo "No display: running under Xvfb; the screenshot goes to $shot"
xvfb-run -a -s "-screen 0 1600x1000x24" "$host" --snapshot "$shot" --snapshot-after 6 --quit-after 8 "$@"
echo "Screenshot saved: $shot"
