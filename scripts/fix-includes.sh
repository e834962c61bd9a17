#!/usr/bin/env bash
# Rewrites includes of the former flat layout (src/foundation, src/segmenter, src/core, each folder
# on the include path) to the layered layout, where src/ is the include root and a header is named
# with its folder: "PDAT.h" -> "dict/PDAT.h", "MainSystem.h" -> "processor/MainSystem.h"; and the
# encoding files renamed by role: "encoding/CodeTran.h" -> "encoding/TableTranslator.h",
# "encoding/CodeTrans.h" -> "encoding/EncodingDetector.h", "base/CodeConvert.h" -> "base/IconvConvert.h".
#
#   bash fix-includes.sh [FILE|DIR...]    (default: src tests tools bench examples)
#
# Only quoted includes of the moved headers change; includes that already name a folder stay.
# Afterwards: link a library with the layer it needs (see the README's architecture section),
# e.g. target_link_libraries(mylib PUBLIC core) for a library on the core.
set -euo pipefail
[ $# -gt 0 ] || set -- src tests tools bench examples
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<'SED'
s|#include "Globals.h"|#include "base/Globals.h"|
s|#include "BufferManager.h"|#include "base/BufferManager.h"|
s|#include "Log.h"|#include "base/Log.h"|
s|#include "TableIO.h"|#include "base/TableIO.h"|
s|#include "ReadFile.h"|#include "base/ReadFile.h"|
s|#include "FileHelpers.h"|#include "base/FileHelpers.h"|
s|#include "PathUtil.h"|#include "base/PathUtil.h"|
s|#include "TimeUtil.h"|#include "base/TimeUtil.h"|
s|#include "SystemRun.h"|#include "base/SystemRun.h"|
s|#include "Hash.h"|#include "base/Hash.h"|
s|#include "IntCompress.h"|#include "base/IntCompress.h"|
s|#include "DynamicArry.h"|#include "base/DynamicArry.h"|
s|#include "IndexRange.h"|#include "base/IndexRange.h"|
s|#include "SetOps.h"|#include "base/SetOps.h"|
s|#include "Search.h"|#include "base/Search.h"|
s|#include "FilterData.h"|#include "base/FilterData.h"|
s|#include "FreqStat.h"|#include "base/FreqStat.h"|
s|#include "ImportText.h"|#include "base/ImportText.h"|
s|#include "StrToken.h"|#include "base/StrToken.h"|
s|#include "StringSplit.h"|#include "base/StringSplit.h"|
s|#include "CodeConvert.h"|#include "base/IconvConvert.h"|
s|#include "PDAT.h"|#include "dict/PDAT.h"|
s|#include "Trie.h"|#include "dict/Trie.h"|
s|#include "WordList.h"|#include "dict/WordList.h"|
s|#include "IDMaps.h"|#include "dict/IDMaps.h"|
s|#include "RKTEncript.h"|#include "dict/RKTEncript.h"|
s|#include "ScrambleKey.h"|#include "dict/ScrambleKey.h"|
s|#include "CodeTable.h"|#include "encoding/CodeTable.h"|
s|#include "CodeTran.h"|#include "encoding/TableTranslator.h"|
s|#include "CodeTrans.h"|#include "encoding/EncodingDetector.h"|
s|#include "UnicodeCoders.h"|#include "encoding/UnicodeCoders.h"|
s|#include "CharClass.h"|#include "text/CharClass.h"|
s|#include "GbkSets.h"|#include "text/GbkSets.h"|
s|#include "LineCut.h"|#include "text/LineCut.h"|
s|#include "TextFilter.h"|#include "text/TextFilter.h"|
s|#include "TextMatch.h"|#include "text/TextMatch.h"|
s|#include "TextNormalize.h"|#include "text/TextNormalize.h"|
s|#include "MailAddress.h"|#include "text/MailAddress.h"|
s|#include "ItemScrape.h"|#include "text/ItemScrape.h"|
s|#include "Bigram.h"|#include "lexicon/Bigram.h"|
s|#include "Unigram.h"|#include "lexicon/Unigram.h"|
s|#include "POS.h"|#include "lexicon/POS.h"|
s|#include "POSmap.h"|#include "lexicon/POSmap.h"|
s|#include "FSA.h"|#include "lexicon/FSA.h"|
s|#include "Charset.h"|#include "lexicon/Charset.h"|
s|#include "ContextStat.h"|#include "lexicon/ContextStat.h"|
s|#include "LexText.h"|#include "lexicon/LexText.h"|
s|#include "LexTypes.h"|#include "lexicon/LexTypes.h"|
s|#include "TagIds.h"|#include "lexicon/TagIds.h"|
s|#include "WordTypes.h"|#include "lexicon/WordTypes.h"|
s|#include "ResultTypes.h"|#include "lexicon/ResultTypes.h"|
s|#include "ProcessorTables.h"|#include "lexicon/ProcessorTables.h"|
s|#include "UserDictAccess.h"|#include "lexicon/UserDictAccess.h"|
s|#include "PreProcess.h"|#include "segmenter/PreProcess.h"|
s|#include "Segment.h"|#include "segmenter/Segment.h"|
s|#include "HMMTagger.h"|#include "segmenter/HMMTagger.h"|
s|#include "NumberString.h"|#include "segmenter/NumberString.h"|
s|#include "NumUtility.h"|#include "segmenter/NumUtility.h"|
s|#include "CIDChecker.h"|#include "segmenter/CIDChecker.h"|
s|#include "EnglishParser.h"|#include "segmenter/EnglishParser.h"|
s|#include "SegPipeline.h"|#include "segmenter/SegPipeline.h"|
s|#include "MainSystem.h"|#include "processor/MainSystem.h"|
s|#include "KeyWordDict.h"|#include "analysis/KeyWordDict.h"|
s|#include "KeyWordFinder.h"|#include "analysis/KeyWordFinder.h"|
s|#include "KeyWordHash.h"|#include "analysis/KeyWordHash.h"|
s|#include "KeyWordRecords.h"|#include "analysis/KeyWordRecords.h"|
s|#include "PellanData.h"|#include "analysis/PellanData.h"|
s|#include "JsonText.h"|#include "analysis/JsonText.h"|
s|#include "TAVRO.h"|#include "core/TAVRO.h"|
s|#include "UserDict.h"|#include "core/UserDict.h"|
s|#include "ProcessorGlobals.h"|#include "lexicon/LexiconTables.h"|
s|#include "SegGlobals.h"|#include "lexicon/LexiconTables.h"|
s|#include "encoding/CodeTran.h"|#include "encoding/TableTranslator.h"|
s|#include "encoding/CodeTrans.h"|#include "encoding/EncodingDetector.h"|
s|#include "base/CodeConvert.h"|#include "base/IconvConvert.h"|
SED
find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 |
  xargs -0 -r sed -i -f "$script"
