#!/usr/bin/env bash
# One command from a fresh Debian machine to a working plugin: installs the
# packages, builds everything, installs the bundle into ~/.vst3 (where Linux
# hosts look) and renders the built-in demo through the installed module.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default
cmake --build --preset default --target install-vst3

mkdir -p demo
build/tools/orvo-render/orvo-render --bundle "$HOME/.vst3/OrvoVedidizOredevodur.vst3" --demo --out-dir demo
echo "Installed: ~/.vst3/OrvoVedidizOredevodur.vst3"
echo "Demo:      demo/demo-in.wav -> demo/demo-out.wav, pictures demo/demo-plot.png and demo/demo-curve.png"
