#!/usr/bin/env bash
# Installs what the project needs, builds the deliverables in release mode and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQVK_BUILD_TESTS=OFF -DQVK_BUILD_BENCH=ON
cmake --build build/release
echo "deliverables and programs in build/release:"
find build/release -maxdepth 4 \( -name 'lib*.so' -o -name '*_bench' \) -type f | sort
# The main job: the provider on the simulated card joins here once it is built.
