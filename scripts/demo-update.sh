#!/usr/bin/env bash
# Shows a whole update on this machine alone: serves examples/demo-update on 127.0.0.1 and runs
# Wrenlift against it as "Demo App" 1.0, which finds version 2.0, downloads its "installer" (a text
# file) into a temporary store folder and offers to open it. Extra arguments go to Wrenlift.
#   --signed    as a publisher would: make a minisign key pair for this run only, sign the installer for
#               version 2.0, and start Wrenlift with an options file that carries the public key, so it
#               checks the signature before it offers the download ("Signed by the publisher")
#   --tampered  the same, but the installer is changed after signing: Wrenlift deletes it and says so
#   DEMO_PORT   port of the local server (default 8765, the one in examples/demo-update/demo-app.options)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
port=${DEMO_PORT:-8765}
mode=plain
case "${1:-}" in
  --signed) mode=signed; shift ;;
  --tampered) mode=tampered; shift ;;
esac

"$root/scripts/install-deps.sh"
command -v python3 >/dev/null || { echo "demo-update: python3 is needed for the local server" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset release -B "$build" ${BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$BUILD_TYPE"})
fi
cmake --build "$build" --target Wrenlift

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

site="$root/examples/demo-update"
options="$root/examples/demo-update/demo-app.options"
if [ "$mode" != plain ]; then
  command -v minisign >/dev/null || { echo "demo-update: minisign is needed to sign" >&2; exit 1; }
  # The publisher's side. The key pair lives in the temporary folder and goes with it; -W leaves the
  # secret key without a password, which only a throw-away demonstration key may do.
  site="$work/site"
  cp -r "$root/examples/demo-update" "$site"
  minisign -G -W -p "$work/demo.pub" -s "$work/demo.key" >/dev/null
  minisign -S -s "$work/demo.key" -t "version:2.0" -m "$site/demo-app-2.0-setup.txt" >/dev/null
  [ "$mode" = tampered ] && echo "changed after signing" >>"$site/demo-app-2.0-setup.txt"
  # What the application ships: its options file with the public key's line (the second of the .pub).
  options="$work/demo-app.options"
  { cat "$root/examples/demo-update/demo-app.options"; echo "-KEY:$(sed -n 2p "$work/demo.pub")"; } >"$options"
  echo "Signed the installer; the options file to ship:"
  cat "$options"
fi

python3 "$root/examples/serve.py" "$site" --port "$port" >"$work/server.log" 2>&1 &
server_pid=$!
# The server writes its address once it listens.
for _ in $(seq 100); do
  [ -s "$work/server.log" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
base=$(head -n 1 "$work/server.log")
echo "Serving $([ "$mode" = plain ] && echo examples/demo-update || echo 'a signed copy of examples/demo-update') at $base"

# The options file names the program, its installed version and the PAD file's address; the command
# line adds the store folder. With another port the address is given on the command line too, after
# the options file, so that it wins.
args=("-OPTIONS:$options" "-STORE:$work/store")
[ "$port" = 8765 ] || args+=("-URL:$base/demo-app.xml")
echo "Wrenlift ${args[*]} $*"
"$build/bin/Wrenlift" "${args[@]}" "$@" || true

echo
echo "What Wrenlift fetched:"
tail -n +2 "$work/server.log"
