#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks every task library of the build (the
# <Name>.exports lists the build writes for each) against the installed copy only:
#   - its header, its pkg-config file and its library with a versioned SONAME are installed;
#   - a tiny client made of two files, one including the header, one taking the address of every
#     exported name, compiles and links with `pkg-config --cflags --libs` alone and runs without
#     LD_LIBRARY_PATH, loading the installed library;
# then builds every example the same way (its source alone copied out of the tree) and runs each as
# an ordinary user, on a start folder made by the installed lexical-suite-init, against the
# root-owned installation, which the user cannot write and which must stay as it was.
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

# Every library's example, its source alone copied out of the tree, built against the installed
# copy, then run as an ordinary user: the installation belongs to root and is read-only for that
# user, who makes a start folder of their own with the installed lexical-suite-init. (Run by a
# user other than root, the check makes the installed data read-only and runs as that user.)
client=$work/client
mkdir "$client"
cp examples/*_demo.cpp examples/*.txt examples/sample_sentiment_rules.xml "$client/"
cp -r examples/vorsk_folder "$client/"
cp data/emotion/emotion_words.txt "$client/emotion_words.txt"
cp data/sentiment/sentiment_words.txt "$client/sentiment_words.txt"
declare -A library=([kelmar_demo]=Kelmar [lumbro_demo]=Lumbro [summary_demo]=QVSummary [ordane_demo]=Ordane
  [qvclassifier_demo]=QVClassifier [parisol_demo]=Parisol [emotion_demo]=QVSentimentAnalysis
  [pellanor_demo]=Pellanor [cluster_demo]=QVCluster [amonel_demo]=Amonel [vorsk_demo]=VorskAPI)
for demo in "${!library[@]}"; do
  lib=${library[$demo]}
  # shellcheck disable=SC2046
  c++ -std=c++17 -o "$client/$demo" "$client/$demo.cpp" $(pkg-config --cflags --libs "$(echo "$lib" | tr '[:upper:]' '[:lower:]')")
  loads_installed "$client/$demo" "$lib"
done

share=$prefix/share/lexical-suite
find "$share" -printf '%p %s %T@\n' | sort >"$work/share.before"
if [ "$(id -u)" = 0 ]; then
  user=lexical-check
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  as_user() { runuser -u "$user" -- env -u LD_LIBRARY_PATH HOME="$home" "$@"; }
else
  chmod -R a-w "$share"
  as_user() { env -u LD_LIBRARY_PATH HOME="$home" "$@"; }
fi
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
chmod -R a+rX "$client" "$prefix"
home=$work/home
mkdir "$home"
[ "$(id -u)" != 0 ] || chown "$user" "$home"

# The installed data cannot be written by the user: a start on it answers, a write fails.
if as_user test -w "$share/Data"; then echo "the installed data directory is writable by the user"; exit 1; fi
start=$(cd "$home" && as_user "$prefix/bin/lexical-suite-init")
[ "$start" = "$(cd "$home" && pwd -P)/.local/share/lexical-suite" ] || { echo "lexical-suite-init made '$start'"; exit 1; }
grep -q "<DataPath>$(cd "$share/Data" && pwd -P)</DataPath>" "$start/Data/Configure.xml" ||
  { echo "the start folder does not name the installed data"; exit 1; }

run() {  # run <name> <command...>: as the user in the home folder, output to <name>.out
  local name=$1
  shift
  if ! (cd "$home" && as_user "$@") >"$work/$name.out" 2>&1; then
    cat "$work/$name.out"
    echo "$name failed as an ordinary user"
    exit 1
  fi
}
expect() {  # expect <name> <pattern>: the output of run <name> has a line matching the pattern
  grep -Eq "$2" "$work/$1.out" || { cat "$work/$1.out"; echo "$1: no line matching '$2'"; exit 1; }
}
c=$client
run kelmar_demo "$c/kelmar_demo" "$start" "$c/sample_news.txt" 1
expect kelmar_demo '/n/'
run lumbro_demo "$c/lumbro_demo" "$start" "$c/sample_news.txt" 1
run summary_demo "$c/summary_demo" "$start" "$c/sample_news.txt" 1
run ordane_demo "$c/ordane_demo" "$start" "$c/ordane_train.txt" "$c/ordane_texts.txt" 1
expect ordane_demo '^  class: .+'
run qvclassifier_demo "$c/qvclassifier_demo" "$c/sample_rules.txt" "$c/sample_news.txt" "$c/sample_sports.txt"
run parisol_demo "$c/parisol_demo" "$start" "$c/sample_news.txt" "$c/sample_news2.txt" 1
run cluster_demo "$c/cluster_demo" "$start" "$c/cluster_texts.txt" 1
run emotion_demo "$c/emotion_demo" "$start" "$c/emotion_words.txt" "$c/sample_emotions.txt" 1
expect emotion_demo '^Emotion words imported: [1-9]'
run pellanor_demo "$c/pellanor_demo" "$start" "$c/sentiment_words.txt" "$c/sample_news.txt" 1
expect pellanor_demo '^Sentiment words imported: [1-9]'
run amonel_demo "$c/amonel_demo" "$start" "$share/Data/SentimentLexicon.txt" "$c/sample_reviews.txt" \
  "$c/sample_sentiment_rules.xml" 1
expect amonel_demo '^Lexicon lines imported: [1-9]'
mkdir "$home/results"
[ "$(id -u)" != 0 ] || chown "$user" "$home/results"
run vorsk_demo "$c/vorsk_demo" "$start" "$c/vorsk_keywords.txt" "$c/sample_news.txt" "$c/vorsk_folder" \
  "$home/results" 1
expect vorsk_demo '^Keyword lines imported: [1-9]'
# Started on the installation itself, the libraries read but cannot write: each write answers
# failure, and the last-error text names the path and the reason.
cat >"$client/readonly_probe.cpp" <<'PROBE'
#include <cstdio>
#include "Ordane.h"
#include "QVSentimentAnalysis.h"
#include "VorskAPI.h"
int main(int, char** argv) {
  if (VK_Init(argv[1], 1, nullptr) != 1 || QVAM_Inits(argv[1], 1, nullptr) != 1) return 1;
  const int nKeywords = VK_ImportUserDict(argv[2], true, false, 0);
  std::printf("VK_ImportUserDict %d: %s\n", nKeywords, VK_GetLastErrorMsg());
  const int nEmotion = QVAM_ImportUserDict(argv[3], true);
  std::printf("QVAM_ImportUserDict %d: %s\n", nEmotion, QVAM_GetLastErrorMsg());
  const int nOrdane = OD_Init(argv[1], 1, 0, nullptr);
  std::printf("OD_Init %d: %s\n", nOrdane, OD_GetLastErrorMsg());
  return 0;
}
PROBE
# shellcheck disable=SC2046
c++ -std=c++17 -o "$client/readonly_probe" "$client/readonly_probe.cpp" $(pkg-config --cflags --libs vorskapi qvsentimentanalysis ordane)
chmod a+rx "$client/readonly_probe"
run readonly_probe "$client/readonly_probe" "$share" "$c/vorsk_keywords.txt" "$c/emotion_words.txt"
for call in VK_ImportUserDict QVAM_ImportUserDict OD_Init; do
  expect readonly_probe "^$call 0: .*$share/Data/.*: Permission denied\$"
done

for written in UserDict.pdat FieldDict.pdat sentiment.pdat Ordane Vorskner; do
  [ -e "$start/Data/$written" ] || [ "$written" = UserDict.pdat ] ||
    { echo "the start folder has no Data/$written"; exit 1; }
done
find "$share" -printf '%p %s %T@\n' | sort >"$work/share.after"
cmp -s "$work/share.before" "$work/share.after" || { diff "$work/share.before" "$work/share.after"; echo "the installed data changed"; exit 1; }

echo "install-check: data installed; header, pkg-config file and library of each task library checked by a client"
echo "linked against $prefix: ${checked[*]}"
echo "every example built against the installed copy and run by an ordinary user on a start folder of its own:"
awk '/Keywords:/ { getline; print "  kelmar_demo: " substr($0, 1, 100); exit }' "$work/kelmar_demo.out"
grep -m1 '^  class:' "$work/ordane_demo.out" | sed 's/^ */  ordane_demo: /'
grep -m1 'imported' "$work/vorsk_demo.out" | sed 's/^/  vorsk_demo: /'
echo "started on the read-only installation itself, each write fails and says where and why:"
sed 's/^/  /' "$work/readonly_probe.out"
