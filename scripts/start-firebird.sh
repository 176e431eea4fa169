#!/usr/bin/env bash
# Starts the local Firebird server for the tests (it does not start by itself in a container) and
# waits until it answers on 127.0.0.1:3050. Prints nothing when it already answers. Exits non-zero
# when the server is not installed or does not answer, so that a run of the tests cannot pass
# without it.
set -euo pipefail
answers() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
if answers; then
  exit 0
fi
if [ ! -x /usr/sbin/fbguard ]; then
  echo "Firebird server is not installed (/usr/sbin/fbguard); run scripts/setup.sh." >&2
  exit 1
fi
if ! pgrep -x fbguard >/dev/null 2>&1 && ! pgrep -x firebird >/dev/null 2>&1; then
  SU=()
  if [ "$(id -u)" -ne 0 ]; then SU=(sudo); fi
  # The server reads its configuration files with the C library's letter case, which a Turkish
  # locale breaks ("i" does not fold to "I"): it runs under the C locale whatever the caller's.
  "${SU[@]}" su -s /bin/sh firebird -c "LC_ALL=C.UTF-8 exec /usr/sbin/fbguard -daemon -forever"
fi
for _ in $(seq 1 100); do
  if answers; then exit 0; fi
  sleep 0.2
done
echo "Firebird server did not start listening on 127.0.0.1:3050." >&2
exit 1
