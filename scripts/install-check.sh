#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks every task library of the build (the
# <Name>.exports lists the build writes for each) against the installed copy only:
#   - its header, its pkg-config file and its library with a versioned SONAME are installed;
#   - a tiny client made of two files, one including the header, one taking the address of every
#     exported name, compiles and links with `pkg-config --cflags --libs` alone and runs without
#     LD_LIBRARY_PATH, loading the installed library;
# then builds examples/kelmar_demo the same way (its source alone copied out of the tree) and runs it
# on the installed data directory.
# Usage: bash scripts/install-check.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig

test -f "$prefix/share/lexical-suite/Data/Configure.xml"
test -f "$prefix/share/lexical-suite/Data/CoreDict.pdat"

# A client built here must load the installed library, never one of the build tree. (ldd's output
# is read whole first: a `grep -q` that stops early would break ldd's pipe and, under pipefail, fail
# the check.)
loads_installed() {
  local client=$1 lib=$2 libs
  libs=$(ldd "$client")
  if grep -q "$PWD/$build" <<<"$libs"; then
    echo "$(basename "$client") loads a library of the build tree"
    return 1
  fi
  grep -q "$prefix/lib/lib$lib.so" <<<"$libs" || { echo "$(basename "$client") does not load the installed lib$lib"; return 1; }
}

shopt -s nullglob
lists=("$build"/libs/*.exports)
[ ${#lists[@]} -gt 0 ] || { echo "no export lists in $build/libs: no task library built"; exit 1; }
checked=()
for list in "${lists[@]}"; do
  lib=$(basename "$list" .exports)
  pc=$(echo "$lib" | tr '[:upper:]' '[:lower:]')
  test -f "$prefix/include/$lib.h" || { echo "$lib.h not installed"; exit 1; }
  test -f "$prefix/lib/pkgconfig/$pc.pc" || { echo "$pc.pc not installed"; exit 1; }
  soname=$(readelf -d "$prefix/lib/lib$lib.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [[ "$soname" =~ ^lib$lib\.so\.[0-9]+$ ]] || { echo "lib$lib.so: no versioned SONAME ($soname)"; exit 1; }
  test -e "$prefix/lib/$soname"

  dir=$work/client-$lib
  mkdir "$dir"
  printf '#include <%s.h>\nint header_compiles = 1;\n' "$lib" >"$dir/header.cpp"
  # Every export by its symbol name (C++ names are given mangled), so the link checks each one.
  {
    echo '#include <cstdio>'
    n=0
    while read -r name; do
      [ -n "$name" ] || continue
      echo "extern \"C\" void export_$n() __asm__(\"$name\");"
      n=$((n + 1))
    done <"$list"
    echo 'extern int header_compiles;'
    echo 'int main() {'
    echo '  void (*exports[])() = {'
    for ((k = 0; k < n; ++k)); do echo "    export_$k,"; done
    echo '  };'
    echo '  int found = 0;'
    echo '  for (auto f : exports) found += f != nullptr;'
    echo '  std::printf("%d\n", found * header_compiles);'
    echo '}'
  } >"$dir/client.cpp"
  # shellcheck disable=SC2046
  c++ -std=c++17 -o "$dir/client" "$dir/client.cpp" "$dir/header.cpp" $(pkg-config --cflags --libs "$pc")
  loads_installed "$dir/client" "$lib"
  found=$(env -u LD_LIBRARY_PATH "$dir/client")
  [ "$found" = "$n" ] || { echo "lib$lib.so: $found of $n exports found by the client"; exit 1; }
  checked+=("$lib ($n exports)")
done

mkdir "$work/client" "$work/run"
cp examples/kelmar_demo.cpp examples/sample_news.txt "$work/client/"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/client/kelmar_demo" "$work/client/kelmar_demo.cpp" $(pkg-config --cflags --libs kelmar)
loads_installed "$work/client/kelmar_demo" Kelmar
startdir=$(pkg-config --variable=startdir kelmar)
(cd "$work/run" && env -u LD_LIBRARY_PATH "$work/client/kelmar_demo" "$startdir" "$work/client/sample_news.txt" 1) \
  >"$work/demo.out"
grep -q '/n/' "$work/demo.out" || { cat "$work/demo.out"; echo "kelmar_demo gave no keywords"; exit 1; }
echo "install-check: data installed; header, pkg-config file and library of each task library checked by a client"
echo "linked against $prefix: ${checked[*]}"
echo "kelmar_demo built and run against the installed copy:"
awk '/Keywords:/ { getline; print substr($0, 1, 120); exit }' "$work/demo.out"
