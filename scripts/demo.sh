#!/usr/bin/env bash
# The demo: the whole service on this machine and the program, ready for the seller to sign in
# to it.
#
# Installs what is missing and builds the program (as scripts/start.sh does; the service is
# Prosody and Python, which need no build), then starts, all on loopback and
# all in a fresh temporary folder: a certificate authority and the XMPP server's certificate,
# Prosody with the service's login module and a seller account, the service's component playing
# a stream of visitors (who arrive, ask for a seller, write, pay bills and leave), a version file
# server that announces this very version, and the program with a "config" naming all of them.
# When the program exits (or this script is interrupted), everything it started is stopped and
# the folder is removed.
#
#   bash scripts/demo.sh            then sign in with the login "demo" and the password "demo"
#
# QM_DEMO_PROGRAM=PATH runs that program instead of installing and building; QM_DEMO_PACE=X
# scales the visitors' delays (2 is twice as slow).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

program=${QM_DEMO_PROGRAM:-}
if [ -z "$program" ]; then
  scripts/install-deps.sh
  scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_GUI=ON -DQM_BENCH=ON -- quillmere
  program=$root/build/src/app/quillmere
fi
[ -x "$program" ] || { echo "demo: $program is not built" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-demo-XXXXXX")
started=()
stop_all() {
  local pid
  for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_port() {
  for _ in $(seq 100); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1), 0.2)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "demo: nothing answers on port $1; see $work/*.log" >&2
  return 1
}

# Certificates: a private authority, trusted only by the program started below.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=QuillMere demo authority" -keyout "$work/ca.key" -out "$work/ca.crt" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
  -keyout "$work/localhost.key" -out "$work/localhost.csr" 2>/dev/null
printf 'basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' \
  >"$work/localhost.ext"
openssl x509 -req -in "$work/localhost.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" \
  -CAcreateserial -days 2 -extfile "$work/localhost.ext" -out "$work/localhost.crt" 2>/dev/null

# The XMPP server.
client_port=$(free_port)
component_port=$(free_port)
mkdir -p "$work/data" "$work/www" "$work/desk"
cat >"$work/prosody.cfg.lua" <<EOF
daemonize = false
run_as_root = true
pidfile = "$work/prosody.pid"
data_path = "$work/data"
plugin_paths = { "$root/tests/support/prosody" }
interfaces = { "127.0.0.1" }
local_interfaces = { "127.0.0.1" }
component_interfaces = { "127.0.0.1" }
c2s_ports = { }
s2s_ports = { }
http_ports = { }
https_ports = { }
legacy_ssl_ports = { }
c2s_direct_tls_ports = { $client_port }
component_ports = { $component_port }
authentication = "internal_plain"
storage = "internal"
c2s_require_encryption = false
modules_enabled = { "qm_login" }
modules_disabled = { "s2s", "offline" }
log = { { levels = { min = "info" }, to = "file", filename = "$work/prosody.log" } }
certificates = "$work"
ssl = { certificate = "$work/localhost.crt", key = "$work/localhost.key" }
VirtualHost "localhost"
Component "rpc.localhost"
  component_secret = "demo-secret"
EOF
prosodyctl --config "$work/prosody.cfg.lua" register demo localhost demo >"$work/prosodyctl.log" 2>&1
prosody --config "$work/prosody.cfg.lua" -F >"$work/prosody.out.log" 2>&1 &
started+=($!)
wait_port "$client_port"
wait_port "$component_port"

# The service's component with its stream of visitors.
python3 tests/support/component/rpc_component.py 127.0.0.1 "$component_port" rpc.localhost \
  demo-secret quillmere:notify --demo "${QM_DEMO_PACE:-1}" >"$work/component.log" 2>&1 &
started+=($!)

# The version file: this very version, so the start-up check finds nothing to offer.
version=$(sed -n 's/.*version\[\] = "\(.*\)";/\1/p' src/session/version.h)
printf '%s %s\n' "$version" "$version" >"$work/www/version.txt"
http_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$http_port" \
  >"$work/http.log" 2>&1 &
started+=($!)
wait_port "$http_port"

# The program's folder with its configuration.
cat >"$work/desk/config" <<EOF
[Key "server" (Sub [Key "host" (Val "localhost"), Key "port" (Val "$client_port"),
  Key "domain" (Val "localhost"), Key "component" (Val "rpc.localhost"),
  Key "local-port" (Val "$(free_port)"),
  Key "version-url" (Val "http://127.0.0.1:$http_port/version.txt"),
  Key "exe-url" (Val "http://127.0.0.1:$http_port/quillmere_setup")])]
EOF

echo "demo: sign in with the login \"demo\" and the password \"demo\"; visitors start arriving"
echo "demo: a few seconds later. Quit the program to stop the demo (files in $work)."
(cd "$work/desk" && SSL_CERT_FILE="$work/ca.crt" exec "$program") &
started+=($!)
status=0
wait "${started[-1]}" || status=$?
exit "$status"
