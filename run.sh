#!/usr/bin/env bash
# Sets up a fresh Debian machine (packages), builds the game and its content, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source Tools/setup/setup.sh

quelmarvik_install_packages
quelmarvik_build build
cd build/game
exec ./quelmarvik
