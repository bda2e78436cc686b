#!/usr/bin/env bash
# One command from a fresh Debian machine to a working plugin: installs the
# packages, builds everything, installs the mono and the stereo plugin in
# their three formats where Linux hosts look (~/.vst3, ~/.lv2, ~/.clap) and
# renders the built-in demo through the installed VST3 module.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset default
cmake --build --preset default
cmake --build --preset default --target install-vst3 install-lv2 install-clap

mkdir -p demo
build/tools/orvo-render/orvo-render --bundle "$HOME/.vst3/OrvoVedidizOredevodur.vst3" --demo --out-dir demo
echo "Installed: ~/.vst3/OrvoVedidizOredevodur.vst3"
echo "           ~/.vst3/OrvoVedidizOredevodurStereo.vst3"
echo "           ~/.lv2/OrvoVedidizOredevodur.lv2 (both plugins)"
echo "           ~/.clap/OrvoVedidizOredevodur.clap (both plugins)"
echo "Demo:      demo/demo-in.wav -> demo/demo-out.wav, pictures demo/demo-plot.png and demo/demo-curve.png"
