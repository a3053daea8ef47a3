#!/usr/bin/env bash
# Installs what is missing, builds, and starts the seat-map monitor host on the simulated call centre
# (300 agents unless --agents N is passed on). Options pass through to the host; relative names
# in them are taken from the folder you run this from.
# Without a display it runs under Xvfb, saves a screenshot to screenshots/ and quits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${MONVISTA_PRESET:-release}

(
  cd "$root"
  bash scripts/install-deps.sh
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
)

host=$root/build/$preset/bin/monvista-host
if [ ! -x "$host" ]; then
  echo "Built. The seat-map monitor host program (monvista-host) is not part of this build yet."
  exit 0
fi

# --help and --version answer at once, display or not; so does the host with a display.
own_snapshot=yes
for word in "$@"; do
  case "$word" in
    -h | --help | -v | --version) exec "$host" "$@" ;;
    --snapshot | --snapshot=*) own_snapshot=no ;;
  esac
done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$host" "$@"
fi

xvfb=(xvfb-run -a -s "-screen 0 1600x1000x24")
if [ "$own_snapshot" = no ]; then
  echo "No display: running under Xvfb"
  exec "${xvfb[@]}" "$host" --quit-after 8 "$@"
fi
mkdir -p "$root/screenshots"
shot=$root/screenshots/monvista-host.png
rm -f "$shot"
echo "No display: running under Xvfb; the screenshot goes to $shot"
status=0
"${xvfb[@]}" "$host" --snapshot "$shot" --snapshot-after 6 --quit-after 8 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "monvista-host stopped with status $status; no screenshot" >&2
  exit "$status"
fi
if [ ! -s "$shot" ]; then
  echo "No screenshot was saved" >&2
  exit 1
fi
echo "Screenshot saved: $shot"
