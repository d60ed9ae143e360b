#!/usr/bin/env bash
# Checks that every relative link and image of the README, of docs/*.md and of each library's
# README.md names a file or folder of the tree. Web links are not followed; a link's #fragment is not checked. Prints each broken
# link with its file and line, and exits 1 when there is one.
# Usage: scripts/check-links.sh [FILE.md...] (default: README.md, docs/*.md and the libraries' READMEs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$root/README.md" "$root"/docs/*.md)
  for readme in "$root"/{Runtime,Platform,Managed,Classes,Tools,Game}/README.md "$root"/{Runtime,Platform,Managed,Classes,Tools}/*/README.md; do
    [ -f "$readme" ] && files+=("$readme")
  done
fi
broken=0
checked=0
for file in "${files[@]}"; do
  if [ ! -f "$file" ]; then
    echo "check-links: no file $file" >&2
    exit 2
  fi
  dir="$(dirname "$file")"
  # "line:](target)" for every link or image; inline code spans are dropped first, as their
  # brackets are not links.
  while IFS=: read -r line link; do
    target="${link#](}"
    target="${target%)}"
    target="${target%%#*}"
    case "$target" in
      '' | http://* | https://* | mailto:*) continue ;;
    esac
    checked=$((checked + 1))
    if [ ! -e "$dir/$target" ]; then
      echo "${file#"$root"/}:$line: broken link $target"
      broken=1
    fi
  done < <(sed 's/`[^`]*`//g' "$file" | grep -no '\]([^)]*)' || true)
done
echo "check-links: $checked links in ${#files[@]} files"
exit $broken
