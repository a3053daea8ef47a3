#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test. Exit status is CTest's.
# MONVISTA_PRESET picks another build: asan (AddressSanitizer + UndefinedBehaviorSanitizer) or
# tsan (ThreadSanitizer; tests/tsan.supp suppresses only reports wholly inside Qt or the C
# library's thread-stack cache), e.g.
#   MONVISTA_PRESET=tsan bash scripts/test.sh
# .ci/run runs all three and, between the ASan and the ThreadSanitizer run, scripts/fuzz.sh (the
# fuzz targets).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${MONVISTA_PRESET:-release}

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# The PostgreSQL suites find a throw-away server through this variable; without it they skip.
pg_env=()
if pg_url=$(bash scripts/pg-temp.sh start 2>/dev/null); then
  pg_env=(MONVISTA_TEST_PG="$pg_url")
  trap 'bash scripts/pg-temp.sh stop "$pg_url" >/dev/null 2>&1 || true' EXIT
fi

env "${pg_env[@]}" ctest --preset "$preset"
