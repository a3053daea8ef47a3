#!/usr/bin/env bash
# start DIR: a three-node bus cluster (NATS with JetStream) on this machine, for trying the bus and
# for the tests. Makes in DIR a CA and one certificate per node (openssl), the operator and the
# centre's account (scripts/bus-keys.py; the centre's signing key is DIR/centre-account.key),
# starts three nodes clustered on free loopback ports from packaging/bus/node.conf, waits until
# each is ready, prints
#   node N pid PID nats://127.0.0.1:PORT     (one line per node)
#   bus-ca FILE
# and returns; the nodes run on. stop DIR: stops them (SIGTERM, then waits for each to end).
# Each DIR is a cluster of its own, so two runs at once never meet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shipped="$here/../packaging/bus"
nodes=(1 2 3)

usage() { echo "usage: $0 start DIR | $0 stop DIR" >&2; exit 2; }

free_ports() { # N free loopback ports, all different
  python3 - "$1" <<'PY'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); held.append(s)
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
}

make_certificates() {
  local dir=$1 n
  mkdir -m 0700 -p "$dir/tls"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -subj "/CN=monvista bus CA" -keyout "$dir/tls/ca.key" -out "$dir/tls/bus-ca.pem" 2>/dev/null
  for n in "${nodes[@]}"; do
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=node$n" \
      -keyout "$dir/tls/node$n.key" -out "$dir/tls/node$n.csr" 2>/dev/null
    printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" \
      "extendedKeyUsage=serverAuth,clientAuth" "keyUsage=digitalSignature" >"$dir/tls/node$n.ext"
    openssl x509 -req -in "$dir/tls/node$n.csr" -CA "$dir/tls/bus-ca.pem" -CAkey "$dir/tls/ca.key" \
      -CAcreateserial -days 3650 -extfile "$dir/tls/node$n.ext" -out "$dir/tls/node$n.pem" 2>/dev/null
    rm -f "$dir/tls/node$n.csr" "$dir/tls/node$n.ext"
  done
  chmod 0600 "$dir"/tls/*.key
}

# Ready: the node serves, and its JetStream is in contact with the cluster's meta leader.
wait_ready() {
  local monitor=$1 pid=$2
  python3 - "$monitor" "$pid" <<'PY'
import os, sys, time, urllib.request
url, pid = "http://" + sys.argv[1] + "/healthz", int(sys.argv[2])
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    try:
        os.kill(pid, 0)
    except OSError:
        sys.exit("node ended while starting")
    try:
        with urllib.request.urlopen(url, timeout=1) as answer:
            if answer.status == 200:
                sys.exit(0)
    except Exception:
        pass
    time.sleep(0.05)
sys.exit("node not ready within 30 s")
PY
}

start() {
  local dir=$1 n
  [ -e "$dir/node1/pid" ] && { echo "$dir already holds a cluster; stop it first" >&2; exit 1; }
  mkdir -m 0700 -p "$dir"
  dir=$(cd "$dir" && pwd)
  make_certificates "$dir"
  python3 "$here/bus-keys.py" "$dir"
  cp "$shipped/node.conf" "$dir/node.conf"

  local ports client=() cluster=() leaf=() monitor=()
  read -r -a ports <<<"$(free_ports 12)"
  for n in "${nodes[@]}"; do
    client[n]=${ports[(n - 1) * 4]}
    cluster[n]=${ports[(n - 1) * 4 + 1]}
    leaf[n]=${ports[(n - 1) * 4 + 2]}
    monitor[n]=${ports[(n - 1) * 4 + 3]}
  done
  for n in "${nodes[@]}"; do
    local routes="" m
    for m in "${nodes[@]}"; do
      [ "$m" = "$n" ] && continue
      routes+="${routes:+, }nats-route://127.0.0.1:${cluster[m]}"
    done
    mkdir -m 0700 -p "$dir/node$n/store"
    cat >"$dir/node$n/env" <<EOF
BUS_NODE_NAME=node$n
BUS_CLIENT_LISTEN=127.0.0.1:${client[n]}
BUS_CLUSTER_LISTEN=127.0.0.1:${cluster[n]}
BUS_LEAF_LISTEN=127.0.0.1:${leaf[n]}
BUS_MONITOR_LISTEN=127.0.0.1:${monitor[n]}
BUS_ROUTES="[$routes]"
BUS_STORE_DIR=$dir/node$n/store
BUS_CA=$dir/tls/bus-ca.pem
BUS_NODE_CERT=$dir/tls/node$n.pem
BUS_NODE_KEY=$dir/tls/node$n.key
EOF
    echo "127.0.0.1:${monitor[n]}" >"$dir/node$n/monitor"
    echo "nats://127.0.0.1:${client[n]}" >"$dir/node$n/url"
    # A session of its own: the node outlives this script and its terminal.
    (set -a; . "$dir/node$n/env"; set +a
     exec setsid nats-server -c "$dir/node.conf" -l "$dir/node$n/log" </dev/null >/dev/null 2>&1) &
    echo $! >"$dir/node$n/pid"
  done
  for n in "${nodes[@]}"; do
    if ! wait_ready "127.0.0.1:${monitor[n]}" "$(cat "$dir/node$n/pid")"; then
      echo "node $n did not start; see $dir/node$n/log" >&2
      stop "$dir"
      exit 1
    fi
  done
  for n in "${nodes[@]}"; do
    echo "node $n pid $(cat "$dir/node$n/pid") nats://127.0.0.1:${client[n]}"
  done
  echo "bus-ca $dir/tls/bus-ca.pem"
}

# Running and not a zombie (a node killed by a test may wait for a parent that never reaps it).
alive() { kill -0 "$1" 2>/dev/null && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }

stop() {
  local dir=$1 n pid pids=()
  for n in "${nodes[@]}"; do
    [ -f "$dir/node$n/pid" ] || continue
    pid=$(cat "$dir/node$n/pid")
    # Only a nats-server of this folder: a pid left from an earlier run may name another program.
    if alive "$pid" && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "nats-server -c $dir/node.conf"; then
      kill -TERM "$pid" && pids+=("$pid")
    fi
    rm -f "$dir/node$n/pid"
  done
  # All at once, then wait for each: a node ends in about a second.
  local tries=0
  for pid in "${pids[@]}"; do
    while alive "$pid" && [ $tries -lt 300 ]; do sleep 0.05; tries=$((tries + 1)); done
    alive "$pid" && echo "nats-server $pid has not ended yet" >&2
  done
  return 0
}

[ $# -eq 2 ] || usage
case "$1" in
  start) start "$2" ;;
  stop) [ -d "$2" ] && stop "$(cd "$2" && pwd)" ;;
  *) usage ;;
esac
