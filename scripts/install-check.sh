#!/usr/bin/env bash
# Installs a build into a temporary prefix, then builds examples/kelmar_demo against the installed
# copy only (its header, library and pkg-config file; the demo's source alone is copied out of the
# tree) and runs it on the installed data directory, without LD_LIBRARY_PATH.
# Usage: bash scripts/install-check.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for lib in Kelmar Lumbro QVSummary; do
  pc=$(echo "$lib" | tr '[:upper:]' '[:lower:]')
  test -f "$prefix/include/$lib.h"
  test -f "$prefix/lib/pkgconfig/$pc.pc"
  soname=$(readelf -d "$prefix/lib/lib$lib.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [[ "$soname" =~ ^lib$lib\.so\.[0-9]+$ ]] || { echo "lib$lib.so: no versioned SONAME ($soname)"; exit 1; }
  test -e "$prefix/lib/$soname"
done
test -f "$prefix/share/lexical-suite/Data/Configure.xml"
test -f "$prefix/share/lexical-suite/Data/CoreDict.pdat"

mkdir "$work/client" "$work/run"
cp examples/kelmar_demo.cpp examples/sample_news.txt "$work/client/"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
c++ -std=c++17 -o "$work/client/kelmar_demo" "$work/client/kelmar_demo.cpp" $(pkg-config --cflags --libs kelmar)
if ldd "$work/client/kelmar_demo" | grep -q "$PWD/$build"; then
  echo "kelmar_demo loads a library of the build tree"
  exit 1
fi
ldd "$work/client/kelmar_demo" | grep -q "$prefix/lib/libKelmar.so" || { echo "kelmar_demo does not load the installed libKelmar"; exit 1; }
startdir=$(pkg-config --variable=startdir kelmar)
(cd "$work/run" && env -u LD_LIBRARY_PATH "$work/client/kelmar_demo" "$startdir" "$work/client/sample_news.txt" 1) \
  >"$work/demo.out"
grep -q '/n/' "$work/demo.out" || { cat "$work/demo.out"; echo "kelmar_demo gave no keywords"; exit 1; }
echo "install-check: headers, libraries, data and pkg-config files installed; kelmar_demo built and run against $prefix"
awk '/Keywords:/ { getline; print substr($0, 1, 120); exit }' "$work/demo.out"
