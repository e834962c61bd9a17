# Sourced by the bench scripts that read the People's Daily month (pfr1998): their common options,
# the programs they need, a scratch folder and the month's text. The caller sets `root` (the source
# tree) before sourcing.

# corpus_args NAME "$@": reads --build DIR and --shared DIR into build and shared (defaults: $BUILD,
# else build/ of the tree; $SHARED, else ../shared/data) and sets zip, the month's archive. Any other
# option takes one value and goes to the caller's corpus_option OPTION VALUE, which answers whether
# it took it; an option nobody takes prints the usage (with the caller's corpus_usage) and exits 2.
# NAME names the script in its messages.
corpus_args() {
  bench_name=$1
  shift
  build=${BUILD:-$root/build}
  shared=${SHARED:-$root/../shared/data}
  while [ $# -gt 0 ]; do
    case "$1" in
      --build) build=$2 ;;
      --shared) shared=$2 ;;
      *)
        if [ $# -lt 2 ] || ! declare -F corpus_option >/dev/null || ! corpus_option "$1" "$2"; then
          echo "usage: $0 [--build DIR] [--shared DIR]${corpus_usage:+ $corpus_usage}" >&2
          exit 2
        fi
        ;;
    esac
    shift 2
  done
  zip=$shared/pfr1998/199801.zip
}

# corpus_require: ends the script (status 0, "NAME: corpus missing (ZIP): skipped") when the
# month's archive is not there.
corpus_require() {
  [ -f "$zip" ] && return 0
  echo "$bench_name: corpus missing ($zip): skipped"
  exit 0
}

# bench_tools PROGRAM...: ends the script (status 2) naming the first program that is not built.
bench_tools() {
  local p
  for p in "$@"; do
    [ -x "$p" ] || { echo "$bench_name: $p missing (build with benchmarks)" >&2; exit 2; }
  done
}

# corpus_tmp: a scratch folder in tmp, removed when the script ends (KEEP_TMP=1 keeps it and names
# it on the standard error).
corpus_tmp() {
  tmp=$(mktemp -d)
  if [ -n "${KEEP_TMP:-}" ]; then
    echo "tmp: $tmp" >&2
  else
    trap 'rm -rf "$tmp"' EXIT
  fi
}

# corpus_unpack DIR: the month's text as DIR/199801.txt (GBK, one paragraph a line, tagged).
corpus_unpack() {
  mkdir -p "$1"
  (cd "$1" && cmake -E tar xf "$zip")
}
