#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test twice: under the C locale, and
# under the Turkish locale the program's users run. Both runs must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/start-firebird.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_WARNINGS_AS_ERRORS="${ZB_WARNINGS_AS_ERRORS:-OFF}"
cmake --build build -j"$(nproc)"
cd build
failed=()
run_suite() {
  local name=$1
  shift
  echo "=== Tests under the ${name} locale ($*) ==="
  if env "$@" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"; then
    echo "=== Tests under the ${name} locale: passed ==="
  else
    echo "=== Tests under the ${name} locale: FAILED ==="
    failed+=("$name")
  fi
}
run_suite C LANG=C.UTF-8 LC_ALL=C.UTF-8
run_suite Turkish LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8
if [ ${#failed[@]} -gt 0 ]; then
  echo "Tests failed under the locale(s): ${failed[*]}" >&2
  exit 1
fi
echo "Every test passed under both locales."
