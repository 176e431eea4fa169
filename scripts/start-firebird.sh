#!/usr/bin/env bash
# Starts the local Firebird server for the tests (it does not start by itself in a container).
# Prints nothing when it already runs.
set -euo pipefail
if pgrep -x fbguard >/dev/null 2>&1 || pgrep -x firebird >/dev/null 2>&1; then
  exit 0
fi
if [ ! -x /usr/sbin/fbguard ]; then
  echo "Firebird server is not installed; Firebird tests will be skipped." >&2
  exit 0
fi
SU=()
if [ "$(id -u)" -ne 0 ]; then SU=(sudo); fi
"${SU[@]}" su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
for _ in $(seq 1 50); do
  if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then exit 0; fi
  sleep 0.2
done
echo "Firebird server did not start listening on 3050." >&2
