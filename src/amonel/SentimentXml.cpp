// The analyser's XML: result documents for one sentence and for object words, and the rule
// document that names the objects and the negation and removal words.
#include "Sentiment.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

#include "UserWordScope.h"
#include "base/Globals.h"
#include "base/Log.h"
#include "base/ReadFile.h"
#include "base/XmlEscape.h"
#include "core/TAVRO.h"

namespace {

// Appends everything pugixml writes to a string.
struct xml_string_writer : pugi::xml_writer {
  std::string result;
  void write(const void* data, size_t size) override { result.append(static_cast<const char*>(data), size); }
};

// Only names the encoding in the declaration. The text bytes are converted neither here nor on
// saving, so they must already be in that encoding.
const char* DeclaredEncoding(int encode) {
  switch (SentimentTextOf(encode)) {
    case SentimentText::Utf8: return "utf-8";
    case SentimentText::Big5: return "big5";
    default: return "gbk";
  }
}

// Control characters other than tab and line ends cannot stand in an XML document, not even
// escaped or inside CDATA; they become blanks. GBK, BIG5 and UTF-8 characters never hold such
// bytes, so no character is cut.
std::string XmlText(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (IsXmlForbiddenByte(u) || u == 0x7F) c = ' ';
  }
  return out;
}

std::string Fixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Returns the root element, to which the results are appended. Without a declaration of its own
// the document would get pugixml's default one, which names no encoding.
pugi::xml_node NewResultDocument(pugi::xml_document& doc, int encode) {
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = DeclaredEncoding(encode);
  decl.append_attribute("standalone") = "yes";
  return doc.append_child("QVSentiment-Result");
}

void AppendText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(XmlText(text).c_str());
}

// CDATA is written unescaped. A text that holds "]]>" is split by pugixml into two sections on
// saving, which a reader has to join.
void AppendCData(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).append_child(pugi::node_cdata).set_value(XmlText(text).c_str());
}

// neg is zero or below, so adding it lowers the polarity. The sum is rounded on its own: 0.254 and
// -0.008 give polarity 0.25, while the printed points 0.25 and -0.01 add up to 0.24.
void AppendPoints(pugi::xml_node result, double pos, double neg) {
  AppendText(result, "polarity", Fixed2(pos + neg));
  AppendText(result, "positivepoint", Fixed2(pos));
  AppendText(result, "negativepoint", Fixed2(neg));
}

std::string SaveDocument(const pugi::xml_document& doc) {
  xml_string_writer writer;
  doc.save(writer, "\t");
  return writer.result;
}

// The text of an element: its first text or CDATA child; "" when missing.
std::string TextOf(pugi::xml_node node) { return node.text().get(); }

}  // namespace

std::string Sentiment::GetSentenceResult(const std::string& sSentence) const {
  const ProcSentResult r = ProcessSentence(sSentence, true);
  pugi::xml_document doc;
  pugi::xml_node result = NewResultDocument(doc, m_encode).append_child("result");
  AppendPoints(result, r.posPoint, r.negPoint);
  AppendCData(result, "contentsentenceclue", r.str);
  return SaveDocument(doc);
}

// With detection (-1) the segmenter answers in UTF-8 whatever the caller's text: the title, the
// content and the object words are brought into UTF-8 first, so that the sentences are cut at
// UTF-8 delimiters and the objects found compare with the list.
std::string Sentiment::AnswerText(const std::string& s) const {
  return m_encode == -1 && CoreIsActive() ? GbkToCaller(CallerToGbk(s.c_str())) : s;
}

// Works in two steps: while the objects are lent to the dictionary, sentence results are filed
// under the objects found in them; then the list is walked and the points are added up. For one
// object, a title scored 1 and sentences scored 2 and -1.5 give positive 3.00, negative -1.50,
// polarity 1.50 and a hit count of 2.
std::string Sentiment::GetMultiObjectResult(const std::string& sTitleO, const std::string& sContentO,
                                            std::vector<std::string>& sObjectsO, int& nHitCount) const {
  nHitCount = 0;
  const std::string sTitle = AnswerText(sTitleO);
  const std::string sContent = AnswerText(sContentO);
  std::vector<std::string> sObjects;
  for (const std::string& sObject : sObjectsO) sObjects.push_back(AnswerText(sObject));
  std::map<std::string, ProcSentResult> titleOf;
  std::map<std::string, std::vector<ProcSentResult>> sentencesOf;
  {
    // The objects must stay lent until the last ProcessSentence call, since the lent tag is what
    // marks them as object words.
    CUserWordScope lent;
    for (const std::string& sObject : sObjects) lent.Add(sObject, m_objectName);
    const std::vector<std::string> sentences = CutContentToSentences(sContent);
    const ProcSentResult title = ProcessSentence(sTitle, false);
    for (const std::string& sObject : title.objects) titleOf[sObject] = title;
    for (const std::string& sentence : sentences) {
      const ProcSentResult r = ProcessSentence(sentence, false);
      // A sentence is stored whole under each object it names, so its points count in full for
      // each: one scored -2 that names two objects lowers both by 2.
      for (const std::string& sObject : r.objects) sentencesOf[sObject].push_back(r);
    }
    lent.Restore();
  }

  pugi::xml_document doc;
  pugi::xml_node root = NewResultDocument(doc, m_encode);
  // Follows the caller's list, so the results keep its order and object words known only to the
  // dictionary are left out. A word listed twice gets two results and counts twice.
  for (const std::string& sObject : sObjects) {
    const auto title = titleOf.find(sObject);
    const auto sentences = sentencesOf.find(sObject);
    if (sObject.empty() || (title == titleOf.end() && sentences == sentencesOf.end())) continue;
    double pos = 0, neg = 0;
    std::string sTitleClue, sContentClue;
    if (title != titleOf.end()) {
      pos += title->second.posPoint;
      neg += title->second.negPoint;
      if (!title->second.str.empty()) sTitleClue = "\n" + title->second.str + "\n";
      ++nHitCount;
    }
    if (sentences != sentencesOf.end()) {
      sContentClue = "\n";
      for (const ProcSentResult& r : sentences->second) {
        pos += r.posPoint;
        neg += r.negPoint;
        sContentClue += r.str + "\n";
      }
      ++nHitCount;
    }
    pugi::xml_node result = root.append_child("result");
    AppendText(result, "object", sObject);
    AppendPoints(result, pos, neg);
    pugi::xml_node clue = result.append_child("sentenceclue");
    // The section depends on the object being found, not on the clue: a title with an empty
    // marked-up text still gets its section, in step with nHitCount.
    if (title != titleOf.end()) AppendCData(clue, "titlesentenceclue", sTitleClue);
    if (sentences != sentencesOf.end()) AppendCData(clue, "contentsentenceclue", sContentClue);
  }
  return SaveDocument(doc);
}

std::string Sentiment::GetMultiObjectResult(const std::string& sTitle, const std::string& sContent,
                                            std::string& sObjectRuleFile) const {
  const Config config = ReadConfig(sObjectRuleFile);
  std::vector<std::string> objects;
  for (const auto& category : config.eventcategory)
    for (const std::string& sObject : Split(category.second.brandword, "|", false)) objects.push_back(sObject);
  // unique drops only neighbours, so the sort comes first: "B|A" and "A" in two categories become
  // A, B. A word shared by categories is thus counted once.
  std::sort(objects.begin(), objects.end());
  objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
  // Leaves before the dictionary is touched or saved. A rule document that could not be read ends
  // here too, as its Config is empty.
  if (objects.empty()) return "";

  std::string sResult;
  int nHitCount = 0;
  {
    CUserWordScope lent;
    for (const std::string& w : Split(config.wordset.value, "|", false)) lent.Add(w, m_negationName);
    for (const std::string& w : Split(config.remove.removeSentence, "|", false)) lent.Add(w, m_removeSentenceName);
    for (const std::string& w : Split(config.remove.removeWord, "|", false)) lent.Add(w, "");
    // The inner call restores its own scope first, so a word that is both negation word and object
    // gets its negation tag back before this scope undoes that as well.
    sResult = GetMultiObjectResult(sTitle, sContent, objects, nHitCount);
    // The dictionary is as before the call again; it is saved as the rule call always has.
    if (lent.Restore() != 0) WriteError("The user dictionary could not be restored after a rule document");
  }
  // A dictionary with no word cannot be saved; that is no failure of this call.
  const std::string sError = GetLastErrorMessage();
  // The save has to follow the end of the scope, or the lent words would be saved too. If it
  // fails, the message noted before it is put back, so an earlier error still reaches the caller.
  if (TAVRO_SaveTheUsrDic() != 1) SetLastErrorMessage(sError);
  // Without a hit sResult still holds a document with an empty root, so the count decides, not the
  // text.
  return nHitCount > 0 ? sResult : std::string();
}

Config Sentiment::ReadConfig(const std::string& sObjectRuleFile) const {
  Config config;
  std::string sContent;
  if (!ReadCallerFile(sObjectRuleFile.c_str(), sContent)) return config;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(sContent.data(), sContent.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    ReportError("Rule document " + sObjectRuleFile + " is not well-formed (" + parsed.description() +
                " at byte " + std::to_string(parsed.offset) + ")");
    return config;
  }
  const pugi::xml_node root = doc.child("QVSentiment-Config");
  if (!root) {
    ReportError("Rule document " + sObjectRuleFile + " has no QVSentiment-Config root");
    return config;
  }
  // Missing elements need no checks: child() of a null node is null again and its text is "", so
  // without an eventcategory the loop runs zero times.
  for (pugi::xml_node node : root.child("eventcategory").children("category")) {
    ConfigCategory category;
    category.description = TextOf(node.child("description"));
    category.brandword = TextOf(node.child("brandword"));
    category.featureword = TextOf(node.child("featureword"));
    const pugi::xml_node words = node.child("sentimentword");
    category.sentimentword.advantage = TextOf(words.child("advantage"));
    category.sentimentword.disadvantage = TextOf(words.child("disadvantage"));
    category.sentimentword.negative = TextOf(words.child("negative"));
    // A missing or non-numeric id counts as 0, and a later category replaces an earlier one with
    // the same id: two categories without an id leave only the second.
    config.eventcategory[node.attribute("id").as_int(0)] = category;
  }
  const pugi::xml_node set = root.child("wordset").child("set");
  config.wordset.tag = set.attribute("tag").value();
  config.wordset.value = TextOf(set);
  const pugi::xml_node remove = root.child("remove");
  // The remove element holds further remove elements, told apart by their tag attribute; the first
  // match is taken.
  const pugi::xml_node sentence = remove.find_child_by_attribute("remove", "tag", "sentence");
  config.remove.sentenceDescription = TextOf(sentence.child("description"));
  config.remove.removeSentence = TextOf(sentence.child("removeSentence"));
  const pugi::xml_node word = remove.find_child_by_attribute("remove", "tag", "word");
  config.remove.wordDescription = TextOf(word.child("description"));
  config.remove.removeWord = TextOf(word.child("removeWord"));
  return config;
}
