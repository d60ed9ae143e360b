#!/usr/bin/env bash
# Checks that every fuzz target the build declares (zolva_add_fuzz_target or
# zolva_add_scene_fuzz_target in a CMakeLists.txt or .cmake file of the tree) is in scripts/fuzz.sh's
# default list and in docs/fuzzing.md's table. Prints each target left out, and exits 1 when there
# is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mapfile -t files < <(cd "$root" && find . -path ./build\* -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print)
mapfile -t targets < <(cd "$root" && grep -hoE 'zolva_add_(scene_)?fuzz_target\([A-Za-z0-9_]+' "${files[@]}" | sed 's/.*(//' | sort -u)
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
