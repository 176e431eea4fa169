#!/usr/bin/env bash
# Installs what the project needs, builds the program and starts it. The program folder (job
# files, settings, logs) is build/program unless ZB_PROGRAM_DIR names another one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target yedekleme
export ZB_PROGRAM_DIR="${ZB_PROGRAM_DIR:-$PWD/build/program}"
mkdir -p "$ZB_PROGRAM_DIR"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the program runs on the offscreen platform (no tray icon). Stop it with Ctrl+C."
  export QT_QPA_PLATFORM=offscreen
fi
echo "Program folder: $ZB_PROGRAM_DIR"
exec ./build/bin/yedekleme
