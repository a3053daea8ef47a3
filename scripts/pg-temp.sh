#!/usr/bin/env bash
# start: runs a throw-away PostgreSQL server on 127.0.0.1 in a temporary folder, prints its URL
#   (the owner's), and makes the read-only role the centre's desktops read through.
# viewer-url: prints the URL of that role (monvista-centre --viewer-db).
# stop: stops it and removes the folder.
set -euo pipefail
dir=${MONVISTA_PG_DIR:-/tmp/monvista-pg}
port=${MONVISTA_PG_PORT:-55432}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "no PostgreSQL server installed" >&2; exit 1; }

run_as=()
if [ "$(id -u)" -eq 0 ]; then run_as=(runuser -u postgres --); fi

case "${1:-}" in
  start)
    "$0" stop >/dev/null 2>&1 || true
    mkdir -p "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
    "${run_as[@]}" "$bin/initdb" -D "$dir/data" -U monvista --auth=trust >/dev/null
    "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" start >/dev/null
    # The viewers' role: no superuser, nothing but reading; the centre grants it SELECT on the
    # products' tables when it has made them, and never on its own accounts.
    "${run_as[@]}" "$bin/psql" -q -h "$dir" -p "$port" -U monvista -d postgres -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE ROLE monvista_viewer LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION;
ALTER ROLE monvista_viewer SET default_transaction_read_only = on;
ALTER ROLE monvista_viewer SET statement_timeout = '5s';
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
SQL
    echo "postgresql://monvista@127.0.0.1:$port/postgres"
    ;;
  viewer-url)
    echo "postgresql://monvista_viewer@127.0.0.1:$port/postgres"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *) echo "usage: $0 start|viewer-url|stop" >&2; exit 2 ;;
esac
