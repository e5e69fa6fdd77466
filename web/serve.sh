#!/usr/bin/env bash
# Builds the engine's WebAssembly module with emscripten and serves the page
# on http://127.0.0.1:8080/ (another port: web/serve.sh 9000).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs its optimizer under the system's Node.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j2 --target mavik_web
exec node web/serve.mjs --port "${1:-8080}" --module-dir build-web/web
