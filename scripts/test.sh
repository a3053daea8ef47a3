#!/usr/bin/env bash
# Installs what is missing, builds every target and runs every test. Exit status is CTest's.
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
  trap 'bash scripts/pg-temp.sh stop >/dev/null 2>&1 || true' EXIT
fi

env "${pg_env[@]}" ctest --preset "$preset"
