#!/usr/bin/env bash
# The main job: installs dependencies, builds the libraries, the data directory and the example
# clients (nothing else), and runs the examples on sample input: the dictionary example on a word
# list, then the keyword, new-word and summary libraries on a sample news text (UTF-8), the
# classifier library trained on labelled sample texts and classifying three more, the rule
# classifier with a small rule file of its own on the sample texts, the similarity library on two
# news texts, the clustering library on short documents on a few topics, the emotion-count library
# on a short story, the document-extraction library on the news text, the sentiment library on a
# few reviews with a rule document, and the keyword-scan library on the news text and a small folder.
# Each library runs on a start folder of its own (made by build/lexical-suite-init over build/Data),
# so what it writes stays out of build/Data and is removed at the end.
#
# Usage: bash scripts/demo.sh [--all]
#   --all   afterwards also builds the rest of the tree (tests, benchmarks, tools).
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
case "${1:-}" in
  --all) all=1 ;;
  "") ;;
  *) echo "usage: bash scripts/demo.sh [--all]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
libraries=(Kelmar Lumbro QVSummary Ordane QVClassifier Parisol QVSentimentAnalysis Pellanor QVCluster Amonel VorskAPI)
examples=(dict_demo kelmar_demo lumbro_demo summary_demo ordane_demo qvclassifier_demo parisol_demo cluster_demo
  emotion_demo pellanor_demo amonel_demo vorsk_demo)
cmake --build build -j "$(nproc)" --target "${libraries[@]}" data_directory "${examples[@]}" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A fresh start folder for one example.
n=0
start_folder() {
  n=$((n + 1))
  build/lexical-suite-init "$scratch/start$n"
}
# Runs an example under a heading, its output without blank lines (and without the progress lines
# a pattern names, for the examples whose library reports progress).
show() {
  local heading=$1 drop=$2
  shift 2
  echo "== $heading"
  "$@" | tr '\r' '\n' | sed -E -e '/^[[:space:]]*$/d' ${drop:+-e "\\#$drop#d"}
}

show "dict_demo examples/sample_words.txt" "" ./build/examples/dict_demo examples/sample_words.txt
for demo in kelmar_demo lumbro_demo summary_demo; do
  show "$demo examples/sample_news.txt" "" "./build/examples/$demo" "$(start_folder)" examples/sample_news.txt 1
done
# Training may report its progress; the answers follow it.
show "ordane_demo examples/ordane_train.txt examples/ordane_texts.txt" \
  '^([0-9]+/[0-9]+|Line [0-9]+|[.*]+|optimization.*|nu = .*|obj = .*|nSV = .*|Total nSV = .*)$' \
  ./build/examples/ordane_demo "$(start_folder)" examples/ordane_train.txt examples/ordane_texts.txt 1
show "qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt" "" \
  ./build/examples/qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt
show "parisol_demo examples/sample_news.txt examples/sample_news2.txt" "" \
  ./build/examples/parisol_demo "$(start_folder)" examples/sample_news.txt examples/sample_news2.txt 1
show "cluster_demo examples/cluster_texts.txt" '^[0-9]+$' \
  ./build/examples/cluster_demo "$(start_folder)" examples/cluster_texts.txt 1
show "emotion_demo data/emotion/emotion_words.txt examples/sample_emotions.txt" "" \
  ./build/examples/emotion_demo "$(start_folder)" data/emotion/emotion_words.txt examples/sample_emotions.txt 1
show "pellanor_demo data/sentiment/sentiment_words.txt examples/sample_news.txt" "" \
  ./build/examples/pellanor_demo "$(start_folder)" data/sentiment/sentiment_words.txt examples/sample_news.txt 1
show "amonel_demo build/Data/SentimentLexicon.txt examples/sample_reviews.txt examples/sample_sentiment_rules.xml" "" \
  ./build/examples/amonel_demo "$(start_folder)" build/Data/SentimentLexicon.txt examples/sample_reviews.txt \
  examples/sample_sentiment_rules.xml 1
mkdir "$scratch/results"
show "vorsk_demo examples/vorsk_keywords.txt examples/sample_news.txt examples/vorsk_folder" \
  '^(Processing |BrowseDir |Sort ending )' \
  ./build/examples/vorsk_demo "$(start_folder)" examples/vorsk_keywords.txt examples/sample_news.txt \
  examples/vorsk_folder "$scratch/results" 1

if [ "$all" = 1 ]; then
  echo "== building the rest of the tree (tests, benchmarks, tools)"
  cmake --build build -j "$(nproc)"
fi
