#!/usr/bin/env bash
# Checks that every C and C++ source of the tree is laid out as .clang-format says. Prints each
# file that differs and exits 1 when there is one; with --fix, rewrites them in place instead.
# Usage: scripts/check-format.sh [--fix]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inl'
  else
    find . -path ./build\* -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
      -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) -print0
  fi
}

jobs="$(nproc 2>/dev/null || echo 2)"
if [ "${1:-}" = "--fix" ]; then
  list_sources | xargs -0 -r -P "$jobs" -n 64 "$formatter" -i
  exit 0
fi

# clang-format names each file that differs in a "code should be clang-formatted" warning.
report="$(list_sources | xargs -0 -r -P "$jobs" -n 64 "$formatter" --dry-run 2>&1 \
  | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)"
if [ -n "$report" ]; then
  echo "$report"
  echo "check-format: $(echo "$report" | wc -l) file(s) differ from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check-format: $(list_sources | tr -cd '\0' | wc -c) files as .clang-format says"
