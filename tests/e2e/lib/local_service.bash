# A local stand-in for the maker's web service, for scripts that run in
# private mount and network namespaces (see e2e_local_service_namespaces):
# the service's host name (from LUMETRA_E2E_SERVICE_URL, the address the
# tests' copy of the program is built with) resolves to 127.0.0.1 and a CA
# made here is the only one trusted, so the program runs as built.

source "$(dirname "${BASH_SOURCE[0]}")/x11.bash"

# Re-runs the calling script in private namespaces; exits 77 without them.
e2e_local_service_namespaces() {
  if [ -z "${LUMETRA_E2E_NAMESPACED:-}" ]; then
    if ! unshare --mount --net true 2>/dev/null; then
      echo "[e2e] private namespaces are not available (needs root)" >&2
      exit 77
    fi
    LUMETRA_E2E_NAMESPACED=1 exec unshare --mount --net bash "$@"
  fi
}

# Starts the service for program $1, answering every GET with the file $2;
# the paths asked for go to $E2E_TMP/requests.log. Then the X server and tray
# host, with the welcome window already seen (or what E2E_DESKTOP starts).
e2e_local_service() {
  local reply=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  ip link set lo up
  # A default route, so the system's network information reports a network.
  ip route add default dev lo

  # The host and port of the address the program was built with.
  local base=${LUMETRA_E2E_SERVICE_URL:-https://service.tesmer.invalid} authority host port=443 san certs
  authority=${base#*://}
  authority=${authority%%/*}
  host=${authority%:*}
  [ "$host" != "$authority" ] && port=${authority##*:}
  if [[ $host =~ ^[0-9.]+$ ]]; then san="IP:$host"; else san="DNS:$host"; fi

  certs="$E2E_TMP/certs"
  mkdir -p "$certs"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Lumetra e2e CA" \
    -keyout "$E2E_TMP/ca.key" -out "$certs/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$host" \
    -keyout "$E2E_TMP/server.key" -out "$E2E_TMP/server.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$san" >"$E2E_TMP/server.ext"
  openssl x509 -req -in "$E2E_TMP/server.csr" -CA "$certs/ca.pem" -CAkey "$E2E_TMP/ca.key" \
    -CAcreateserial -days 2 -extfile "$E2E_TMP/server.ext" -out "$E2E_TMP/server.pem" 2>/dev/null
  openssl rehash "$certs"
  mount --bind "$certs" /etc/ssl/certs
  { cat /etc/hosts; echo "127.0.0.1 $host"; } >"$E2E_TMP/hosts"
  mount --bind "$E2E_TMP/hosts" /etc/hosts

  python3 "$here/notice_server.py" 127.0.0.1 "$port" "$E2E_TMP/server.pem" "$E2E_TMP/server.key" \
    "$reply" "$E2E_TMP/requests.log" "$E2E_TMP/ready" >"$E2E_TMP/server.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for "[ -e '$E2E_TMP/ready' ]" 60 || e2e_fail "the service did not start: $(cat "$E2E_TMP/server.log")"

  # A script may ask for another desktop (E2E_DESKTOP: a function's name).
  "${E2E_DESKTOP:-e2e_start_desktop}"
}

# The stand-in answering that this version is the newest, and a prefix of
# its own for the tests' copy of the program $1: $prefix/bin/lumetra with
# the build's speech module beside it (the build's modules are in $built)
# and nothing yet at $module, the network module's place.
e2e_module_prefix() {
  cat >"$E2E_TMP/reply.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<products><lumetra><version>6.0.2</version></lumetra></products>
XML
  e2e_local_service "$1" "$E2E_TMP/reply.xml"
  built=$(cd "$(dirname "$1")/../lib/lumetra" && pwd)
  prefix="$E2E_TMP/prefix"
  mkdir -p "$prefix/bin" "$prefix/lib/lumetra"
  cp "$1" "$prefix/bin/lumetra"
  cp "$built/lumetra_speech.so" "$prefix/lib/lumetra/"
  module="$prefix/lib/lumetra/lumetra_network.so"
}

# Writes the module $1 as another build's to $2: its GNU build ID note's
# (name size 4, ID size 20, type 3, "GNU") first byte changed.
e2e_other_build() {
  python3 - "$1" "$2" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
note = b"\x04\0\0\0\x14\0\0\0\x03\0\0\0GNU\0"
data[data.index(note) + len(note)] ^= 0xFF
open(sys.argv[2], "wb").write(data)
PY
}

# Quits the last started program as the session would, and waits for its end.
e2e_quit_program() {
  kill -TERM "$E2E_LAST_PID"
  timeout 20 tail --pid="$E2E_LAST_PID" -f /dev/null || e2e_fail "the program did not quit"
}
