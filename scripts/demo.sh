#!/usr/bin/env bash
# The main job: installs dependencies, builds everything (libraries, data directory, examples)
# and runs the example clients on sample input: the dictionary example on a word list, then the
# keyword, new-word and summary libraries on a sample news text (UTF-8), and the similarity
# library on two news texts, the emotion-count library on a short story and the document-extraction
# library on the news text.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
./build/examples/dict_demo examples/sample_words.txt
for demo in kelmar_demo lumbro_demo summary_demo; do
  echo "== ${demo} examples/sample_news.txt"
  if [[ -x "build/examples/${demo}" ]]; then
    "./build/examples/${demo}" build examples/sample_news.txt 1
  else
    # The configure step names the core calls the library still lacks.
    echo "${demo} is not built: its library is not part of this build yet"
  fi
done
echo "== parisol_demo examples/sample_news.txt examples/sample_news2.txt"
if [[ -x build/examples/parisol_demo ]]; then
  ./build/examples/parisol_demo build examples/sample_news.txt examples/sample_news2.txt 1
else
  echo "parisol_demo is not built: its library is not part of this build yet"
fi
# The import calls write into the start folder's Data: a scratch folder whose Data shows the
# build's files keeps them out of build/Data.
scratch_start() {
  local start
  start=$(mktemp -d)
  mkdir "$start/Data"
  ln -s "$PWD"/build/Data/* "$start/Data/"
  echo "$start"
}
echo "== emotion_demo data/emotion/emotion_words.txt examples/sample_emotions.txt"
if [[ -x build/examples/emotion_demo ]]; then
  start=$(scratch_start)
  ./build/examples/emotion_demo "$start" data/emotion/emotion_words.txt examples/sample_emotions.txt 1
  rm -rf "$start"
else
  echo "emotion_demo is not built: its library is not part of this build yet"
fi
echo "== pellanor_demo data/sentiment/sentiment_words.txt examples/sample_news.txt"
if [[ -x build/examples/pellanor_demo ]]; then
  start=$(scratch_start)
  ./build/examples/pellanor_demo "$start" data/sentiment/sentiment_words.txt examples/sample_news.txt 1
  rm -rf "$start"
else
  echo "pellanor_demo is not built: its library or the location tables are not part of this build yet"
fi
