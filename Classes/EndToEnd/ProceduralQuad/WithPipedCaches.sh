#!/bin/sh
# Runs the player command twice on one documents folder ($XDG_DATA_HOME): the first run fills the
# procedural output cache; then every cached output and every "__info" of the download cache is
# replaced by a named pipe, and the second run must start, run and quit as the first did.
set -u
"$@" || exit $?
outputs=0
infos=0
for file in $(find "$XDG_DATA_HOME" -type f \( -name '*.cache' -o -name '__info' \)); do
  rm -f "$file" && mkfifo "$file" || exit 1
  case "$file" in
    *.cache) outputs=$((outputs + 1)) ;;
    *) infos=$((infos + 1)) ;;
  esac
done
echo "WithPipedCaches: pipes in place of $outputs cached outputs and $infos info files"
if [ "$outputs" -eq 0 ] || [ "$infos" -eq 0 ]; then
  echo "WithPipedCaches: the first run cached nothing to replace" >&2
  exit 1
fi
exec "$@"
