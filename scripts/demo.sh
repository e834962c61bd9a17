#!/usr/bin/env bash
# The main job: installs dependencies, builds everything (libraries, data directory, examples)
# and runs the example clients on sample input: the dictionary example on a word list, then the
# keyword, new-word and summary libraries on a sample news text (UTF-8), then the classifier
# library trained on labelled sample texts and classifying three more, then the rule classifier
# with a small rule file of its own on the sample texts.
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
if [[ -x build/examples/ordane_demo ]]; then
  # Training prints its progress; the answers follow it.
  ./build/examples/ordane_demo build examples/ordane_train.txt examples/ordane_texts.txt 1 | tr '\r' '\n' |
    grep -Ev '^([0-9]+/[0-9]+|Line [0-9]+|[.*]+|optimization.*|nu = .*|obj = .*|nSV = .*|Total nSV = .*)?$'
else
  echo "ordane_demo is not built: its library is not part of this build yet"
fi
echo "== qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt"
./build/examples/qvclassifier_demo examples/sample_rules.txt examples/sample_news.txt examples/sample_sports.txt
