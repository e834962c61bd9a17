#!/usr/bin/env bash
# The main job: installs dependencies, builds everything (libraries, data directory, examples)
# and runs the example clients on sample input: the dictionary example on a word list, then the
# keyword, new-word and summary libraries on a sample news text (UTF-8), then the classifier
# library trained on labelled sample texts and classifying three more, then the rule classifier
# with a small rule file of its own on the sample texts, the similarity library on two news texts,
# the clustering library on twelve short documents on three topics, the emotion-count library on
# a short story, the document-extraction library on the news text, the sentiment library on a
# few reviews with a rule document, and the keyword-scan library on the news text and a small folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
./build/examples/dict_demo examples/sample_words.txt
for demo in kelmar_demo lumbro_demo summary_demo; do
  echo "== ${demo} examples/sample_news.txt"
  "./build/examples/${demo}" build examples/sample_news.txt 1
done
echo "== ordane_demo examples/ordane_train.txt examples/ordane_texts.txt"
# Training prints its progress; the answers follow it.
./build/examples/ordane_demo build examples/ordane_train.txt examples/ordane_texts.txt 1 | tr '\r' '\n' |
  grep -Ev '^([0-9]+/[0-9]+|Line [0-9]+|[.*]+|optimization.*|nu = .*|obj = .*|nSV = .*|Total nSV = .*)?$'
echo "== qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt"
./build/examples/qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt
echo "== parisol_demo examples/sample_news.txt examples/sample_news2.txt"
./build/examples/parisol_demo build examples/sample_news.txt examples/sample_news2.txt 1
# The import calls write into the start folder's Data: a scratch folder whose Data shows the
# build's files keeps them out of build/Data.
scratch_start() {
  local start
  start=$(mktemp -d)
  mkdir "$start/Data"
  ln -s "$PWD"/build/Data/* "$start/Data/"
  echo "$start"
}
echo "== cluster_demo examples/cluster_texts.txt"
./build/examples/cluster_demo build examples/cluster_texts.txt 1
echo "== emotion_demo data/emotion/emotion_words.txt examples/sample_emotions.txt"
start=$(scratch_start)
./build/examples/emotion_demo "$start" data/emotion/emotion_words.txt examples/sample_emotions.txt 1
rm -rf "$start"
echo "== pellanor_demo data/sentiment/sentiment_words.txt examples/sample_news.txt"
start=$(scratch_start)
./build/examples/pellanor_demo "$start" data/sentiment/sentiment_words.txt examples/sample_news.txt 1
rm -rf "$start"
echo "== amonel_demo build/Data/SentimentLexicon.txt examples/sample_reviews.txt examples/sample_sentiment_rules.xml"
start=$(scratch_start)
./build/examples/amonel_demo "$start" build/Data/SentimentLexicon.txt examples/sample_reviews.txt \
  examples/sample_sentiment_rules.xml 1
rm -rf "$start"
echo "== vorsk_demo examples/vorsk_keywords.txt examples/sample_news.txt examples/vorsk_folder"
start=$(scratch_start)
results=$(mktemp -d)
./build/examples/vorsk_demo "$start" examples/vorsk_keywords.txt examples/sample_news.txt examples/vorsk_folder \
  "$results" 1 | tr '\r' '\n' | grep -v -e '^Processing ' -e '^BrowseDir ' -e '^Sort ending '
rm -rf "$start" "$results"
