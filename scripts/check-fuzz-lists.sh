#!/usr/bin/env bash
# Checks that every fuzz target the build declares (zolva_add_fuzz_target in a CMakeLists.txt or
# .cmake file) is in scripts/fuzz.sh's default list and in docs/fuzzing.md's table. Prints each
# target left out, and exits 1 when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mapfile -t targets < <(grep -rhoE --include=CMakeLists.txt --include='*.cmake' 'zolva_add_fuzz_target\([A-Za-z0-9_]+' "$root" |
  sed 's/.*(//' | sort -u)
if [ ${#targets[@]} -eq 0 ]; then
  echo "check-fuzz-lists: no fuzz target found under $root" >&2
  exit 2
fi
missing=0
for target in "${targets[@]}"; do
  if ! grep -qF "[$target]=" "$root/scripts/fuzz.sh"; then
    echo "scripts/fuzz.sh: $target is not in the default list"
    missing=1
  fi
  if ! grep -qF "| \`$target\`" "$root/docs/fuzzing.md"; then
    echo "docs/fuzzing.md: $target is not in the table"
    missing=1
  fi
done
echo "check-fuzz-lists: ${#targets[@]} targets checked"
exit $missing
