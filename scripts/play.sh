#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the player; arguments go to the player.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${ZOLVA_BUILD_DIR:-$root/build}/bin/zolva-player" "$@"
