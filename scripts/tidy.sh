#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every source file of our own code that the
# release build compiles: not build/, so neither moc nor .rep output. Any warning fails the run
# (.clang-tidy makes every warning an error); each one is printed with its file and line.
#   bash scripts/tidy.sh [file-regex]     e.g. bash scripts/tidy.sh 'sim/model/'
#   bash scripts/tidy.sh --since REV      only the sources changed since REV (a changed header
#                                         brings every source of its folder)
# CI runs --since the commit named in .ci/tidy-base, where the whole tree was last found clean: a
# whole run costs about 45 CPU-minutes, more than CI may spend on it. Run it whole after a large
# change and move .ci/tidy-base to that commit.
# Needs the release build's compile_commands.json and generated headers: configures and builds
# the release preset first when they are missing. TIDY_JOBS sets the parallel runs (default: cores).
# clang-tidy 14 walks the whole AST, Qt and gtest headers included: a few seconds a file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/release
if [ ! -f "$build/compile_commands.json" ] || [ ! -f "$build/build.ninja" ]; then
  cmake --preset release >/dev/null
fi
# Generated headers (moc, .rep replicas, autogen includes) must exist before a file can be parsed.
cmake --build --preset release >/dev/null

filter=${1:-}
if [ "$filter" = "--since" ]; then
  base=${2:?--since takes a commit}
  if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    echo "tidy: $base is not in this clone; checking every source" >&2
    base=$(git hash-object -t tree /dev/null) # the empty tree: everything counts as changed
  fi
  dirs_glob=(platform host sim apps monvista monvista_cti tests bench fuzz)
  mapfile -t changed < <(git diff --name-only "$base" HEAD -- "${dirs_glob[@]}" | grep -E '\.(cpp|h)$' || true)
  sources=()
  for f in "${changed[@]}"; do
    case "$f" in
      *.cpp) [ -f "$f" ] && sources+=("$f") ;;
      *.h) for c in "$(dirname "$f")"/*.cpp; do [ -f "$c" ] && sources+=("$c"); done ;;
    esac
  done
  if [ "${#sources[@]}" -eq 0 ]; then
    echo "tidy: no source changed since $base"
    exit 0
  fi
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sort -u)
  echo "tidy: ${#sources[@]} sources changed since $base"
  filter="($(printf '%s\n' "${sources[@]}" | sed 's/[.]/\\./g' | paste -sd'|'))\$"
fi
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
# Our own folders only; a unit compiled by several targets (tests compile some product files
# again) is checked once, since run-clang-tidy takes each file of the database once per entry.
dirs='platform|host|sim|apps|monvista|monvista_cti|tests|bench|fuzz'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$tidy" -quiet -p "$build" \
  -header-filter "^$root/(build/[^/]+/include-roots/[^/]+/)?($dirs)/" -j "${TIDY_JOBS:-$(nproc)}" \
  "^$root/(?=($dirs)/).*${filter}" >"$log" 2>&1 || status=$?
# run-clang-tidy prints each file's command line and clang-tidy's counters; keep the findings.
grep -v -E '^(clang-tidy-14|Running clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Error while processing)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy: clang-tidy found problems (see above)" >&2
  exit 1
fi
echo "tidy: clean"
