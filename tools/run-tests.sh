#!/usr/bin/env bash
# Builds and runs the whole test suite (unit tests, the test host that loads
# the built bundle, the editor under Xvfb and, when Ardour is installed, its
# plugin scan and a headless session that runs the plugin).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default
cmake --build --preset default
ctest --preset default
