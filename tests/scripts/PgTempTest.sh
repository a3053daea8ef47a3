#!/usr/bin/env bash
# Two throw-away PostgreSQL servers started at once get folders and ports of their own, and
# stopping one leaves the other running. Exit 77 (skipped) without a PostgreSQL server.
set -euo pipefail
script="$(dirname "$0")/../../scripts/pg-temp.sh"
ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1 || { echo "no PostgreSQL server installed"; exit 77; }
command -v pg_isready >/dev/null || { echo "no pg_isready"; exit 77; }

port_of() { printf '%s\n' "$1" | sed -n 's|.*:\([0-9][0-9]*\)/postgres$|\1|p'; }
ready() { pg_isready -q -h 127.0.0.1 -p "$(port_of "$1")" -U monvista -d postgres; }

fail() { echo "FAIL: $*"; exit 1; }

a_out=$(mktemp) b_out=$(mktemp)
bash "$script" start >"$a_out" &
a_pid=$!
bash "$script" start >"$b_out" &
b_pid=$!
wait "$a_pid" || fail "first start"
wait "$b_pid" || fail "second start"
a=$(cat "$a_out") b=$(cat "$b_out")
rm -f "$a_out" "$b_out"
trap 'bash "$script" stop "$a" || true; bash "$script" stop "$b" || true' EXIT

[ -n "$a" ] && [ -n "$b" ] || fail "a start printed no URL"
[ "$a" != "$b" ] || fail "both runs got $a"
ready "$a" || fail "$a does not answer"
ready "$b" || fail "$b does not answer"

bash "$script" stop "$a"
ready "$a" && fail "$a still answers after its stop"
ready "$b" || fail "stopping $a stopped $b too"
[ -d "${TMPDIR:-/tmp}/monvista-pg-$(port_of "$a")" ] && fail "the folder of $a is left"

bash "$script" stop "$b"
ready "$b" && fail "$b still answers after its stop"
bash "$script" stop 2>/dev/null && fail "stop without a URL was taken"
echo "ok"
