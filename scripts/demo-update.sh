#!/usr/bin/env bash
# Shows a whole update on this machine alone: serves examples/demo-update on 127.0.0.1 and runs
# Wrenlift against it as "Demo App" 1.0, which finds version 2.0, downloads its "installer" (a text
# file) into a temporary store folder and offers to open it. Extra arguments go to Wrenlift.
#   DEMO_PORT   port of the local server (default 8765, the one in examples/demo-update/demo-app.options)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
port=${DEMO_PORT:-8765}

"$root/scripts/install-deps.sh"
command -v python3 >/dev/null || { echo "demo-update: python3 is needed for the local server" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" --target Wrenlift

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$root/examples/serve.py" "$root/examples/demo-update" --port "$port" >"$work/server.log" 2>&1 &
server_pid=$!
# The server writes its address once it listens.
for _ in $(seq 100); do
  [ -s "$work/server.log" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
base=$(head -n 1 "$work/server.log")
echo "Serving examples/demo-update at $base"

# The options file names the program, its installed version and the PAD file's address; the command
# line adds the store folder. With another port the address is given on the command line too, after
# the options file, so that it wins.
args=("-OPTIONS:$root/examples/demo-update/demo-app.options" "-STORE:$work/store")
[ "$port" = 8765 ] || args+=("-URL:$base/demo-app.xml")
echo "Wrenlift ${args[*]} $*"
"$build/bin/Wrenlift" "${args[@]}" "$@" || true

echo
echo "What Wrenlift fetched:"
tail -n +2 "$work/server.log"
