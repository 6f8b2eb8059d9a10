#!/usr/bin/env bash
# The alerting rules in a real Prometheus on 127.0.0.1, over metrics files that qvx-cli itself writes
# (served as node_exporter's textfile collector would pass them on): "files cannot be read" fires after a
# scan that found one, resolves after a scan that found none, and "the scan could not run" fires after a
# run whose folder is missing. The rules' timing (8 days and more) is shown by promtool's rule tests.
# Usage: prometheus_alerts.sh QVX_CLI RULES (the packaged ones, from the tree package_build.sh unpacked)
set -euo pipefail
program=$1
rules=$2
fail() { echo "prometheus_alerts: $*" >&2; exit 1; }
for tool in prometheus curl python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

mkdir -p "$work/served" "$work/tree"
echo data >"$work/tree/good.txt"
ln -s "$work/tree/nothing-here" "$work/tree/gone-link"
status=0
"$program" --quiet --metrics "$work/served/quorvex.prom" "$work/tree" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "the scan ended with status $status, not 1"

files_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 --directory "$work/served" "$files_port" >"$work/files.log" 2>&1 &
pids+=($!)
port=$(free_port)
cat >"$work/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
scrape_configs:
  - job_name: node
    metrics_path: /quorvex.prom
    static_configs:
      - targets: ["127.0.0.1:$files_port"]
YAML
prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/data" \
  --web.listen-address="127.0.0.1:$port" >"$work/prometheus.log" 2>&1 &
pids+=($!)

# The alerts that fire, one name per line, once Prometheus answers.
firing() {
  curl -sf "http://127.0.0.1:$port/api/v1/alerts" |
    python3 -c 'import json, sys
for alert in json.load(sys.stdin)["data"]["alerts"]:
    if alert["state"] == "firing":
        print(alert["labels"]["alertname"])' 2>/dev/null || true
}
# Waits up to a minute (a loaded machine) until the alert's firing is as wanted.
await() {
  local name=$1 wanted=$2 now
  for _ in $(seq 120); do
    now=no
    grep -qx "$name" <<<"$(firing)" && now=yes
    [ "$now" = "$wanted" ] && return 0
    sleep 0.5
  done
  tail -n 20 "$work/prometheus.log" >&2
  fail "$name: firing $now, not $wanted, after a minute"
}

await QuorvexUnreadableFiles yes
[ "$(firing | sort -u | tr '\n' ' ')" = "QuorvexUnreadableFiles " ] || fail "other alerts fire too: $(firing)"
echo "a scan with an unreadable file: QuorvexUnreadableFiles fires"

rm "$work/tree/gone-link"
"$program" --quiet --metrics "$work/served/quorvex.prom" "$work/tree" >/dev/null || fail "the second scan failed"
await QuorvexUnreadableFiles no
echo "a scan without one: it resolves"

status=0
"$program" --quiet --metrics "$work/served/quorvex.prom" "$work/tree/missing" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a run without its folder ended with status $status, not 2"
await QuorvexScanCannotRun yes
echo "a run whose folder is missing: QuorvexScanCannotRun fires"
