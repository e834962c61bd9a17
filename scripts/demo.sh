#!/usr/bin/env bash
# The main job: installs dependencies, builds everything, generates the data directory
# and runs the example client on sample input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
./build/examples/dict_demo examples/sample_words.txt
