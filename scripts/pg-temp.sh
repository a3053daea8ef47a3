#!/usr/bin/env bash
# start: runs a throw-away PostgreSQL server on 127.0.0.1, in a fresh temporary folder and on a
#        free port, prints its URL (the owner's), and makes the read-only role the centre's desktops
#        read through.
# viewer-url URL: prints the URL of that role on the server of URL (monvista-centre --viewer-db).
# stop URL: stops the server of that URL (as start printed it) and removes its folder.
# Every start gets a folder and a port of its own, so two runs at once never meet.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "no PostgreSQL server installed" >&2; exit 1; }
base=${TMPDIR:-/tmp}

run_as=()
if [ "$(id -u)" -eq 0 ]; then run_as=(runuser -u postgres --); fi

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The folder of a server is named after its port: stop finds it from the URL alone.
folder_of() { echo "$base/monvista-pg-$1"; }

start() {
  local port dir tries
  for tries in 1 2 3 4 5; do
    port=$(free_port)
    dir=$(folder_of "$port")
    # Taken by a run that is still starting on the same port: try another.
    mkdir -m 0700 "$dir" 2>/dev/null || continue
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    "${run_as[@]}" "$bin/initdb" -D "$dir/data" -U monvista --auth=trust >/dev/null
    # The port may have been taken between the look and the bind: then another one.
    if "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" start >/dev/null; then
      # The viewers' role: no superuser, nothing but reading; the centre grants it SELECT on the
      # products' tables when it has made them, and never on its own accounts.
      "${run_as[@]}" "$bin/psql" -q -h "$dir" -p "$port" -U monvista -d postgres -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE ROLE monvista_viewer LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION;
ALTER ROLE monvista_viewer SET default_transaction_read_only = on;
ALTER ROLE monvista_viewer SET statement_timeout = '5s';
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
SQL
      echo "postgresql://monvista@127.0.0.1:$port/postgres"
      return 0
    fi
    rm -rf "$dir"
  done
  echo "could not start PostgreSQL on a free port" >&2
  return 1
}

stop() {
  local port
  port=$(printf '%s\n' "${1:-}" | sed -n 's|^postgresql://[^@]*@127\.0\.0\.1:\([0-9][0-9]*\)/.*$|\1|p')
  [ -n "$port" ] || { echo "usage: $0 stop URL (the URL start printed)" >&2; return 2; }
  local dir
  dir=$(folder_of "$port")
  [ -d "$dir" ] || return 0
  if [ -d "$dir/data" ]; then
    "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  viewer-url)
    [ -n "${2:-}" ] || { echo "usage: $0 viewer-url URL (the URL start printed)" >&2; exit 2; }
    printf '%s\n' "$2" | sed 's|^postgresql://[^@]*@|postgresql://monvista_viewer@|' ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | $0 viewer-url URL | $0 stop URL" >&2; exit 2 ;;
esac
