#!/usr/bin/env bash
# Checks that the static libraries of src/ only point down the layers of src/LAYERS (lowest first;
# a folder that is not listed is a library of the tier above them all, and never points sideways
# to another library of that tier):
#  - includes: a file of src/<folder>/ includes headers by folder ("dict/PDAT.h"), and only of its
#    own folder or of a lower layer (never of a folder on its own layer or tier);
#  - symbols (when a build folder is given): no static library needs a symbol that only a library
#    of its own or a higher layer defines, so none links one above it.
# The link lines themselves are checked when CMake configures (src/CMakeLists.txt).
#
#   bash scripts/check-layers.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}

mapfile -t layers < <(grep -E '^[a-z]' src/LAYERS)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
top=${#layers[@]}
folders=()
for d in src/*/; do
  d=${d%/}
  folders+=("${d#src/}")
done
rank_of() { echo "${rank[$1]:-$top}"; }
failures=0
fail() {
  echo "layers: $*" >&2
  failures=$((failures + 1))
}

# ---- includes ----
for folder in "${folders[@]}"; do
  r=$(rank_of "$folder")
  while IFS=: read -r file line target; do
    case "$target" in
      */*)
        dep=${target%%/*}
        [ -d "src/$dep" ] || continue
        [ "$dep" = "$folder" ] && continue
        d=$(rank_of "$dep")
        if [ "$d" -ge "$r" ]; then
          fail "$file:$line includes $target from a layer not below $folder"
        fi
        ;;
      *)
        # A header of the file's own folder may be named bare; any other must name its folder.
        [ -f "$(dirname "$file")/$target" ] && continue
        [ -f "src/$folder/$target" ] && continue  # the library's own folder (for its sub-folders)
        if compgen -G "src/*/$target" >/dev/null; then
          fail "$file:$line includes \"$target\" without its folder"
        fi
        ;;
    esac
  done < <(grep -rnoE '^#include "[^"]+"' "src/$folder" --include='*.h' --include='*.cpp' |
             sed -E 's/#include "([^"]+)"/\1/')
done

# ---- symbols of the built static libraries ----
if [ -n "$build" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  libs=()
  for folder in "${folders[@]}"; do
    lib=$(find "$build/src" -maxdepth 2 -name "lib$folder.a" -print -quit 2>/dev/null || true)
    [ -n "$lib" ] || continue
    libs+=("$folder")
    nm -g --defined-only "$lib" 2>/dev/null | awk 'NF >= 3 && $2 ~ /^[TDBRVWu]$/ { print $3 }' |
      sort -u >"$tmp/$folder.def"
    nm -u "$lib" 2>/dev/null | awk '{ print $NF }' | sort -u >"$tmp/$folder.und"
  done
  [ ${#libs[@]} -gt 0 ] || fail "no static library found under $build/src"
  for folder in "${libs[@]}"; do
    r=$(rank_of "$folder")
    for other in "${libs[@]}"; do
      [ "$other" = "$folder" ] && continue
      o=$(rank_of "$other")
      if [ "$o" -ge "$r" ]; then
        # symbols $folder needs that $other defines and $folder itself does not
        comm -12 "$tmp/$folder.und" "$tmp/$other.def" | comm -23 - "$tmp/$folder.def" >"$tmp/up" || true
        if [ -s "$tmp/up" ]; then
          fail "lib$folder.a needs $(wc -l <"$tmp/up") symbol(s) of lib$other.a, which is not below it:" \
            "$(head -n 5 "$tmp/up" | c++filt | tr '\n' ';')"
        fi
      fi
    done
  done
fi

if [ "$failures" -gt 0 ]; then
  echo "layers: $failures violation(s)" >&2
  exit 1
fi
echo "layers: ${#folders[@]} folders of src/ point down (src/LAYERS)"
