/*
 * Reads one mail with GMime, writes its attachments to a folder and describes the mail as a JSON
 * record. Convert parses the message and starts WalkObject, which descends through the multiparts
 * and gathers body text, attachment files and their names in one MailWalk. Each attachment first
 * passes TakeSlot, which enforces the limit, and then CreateAttachment, which names and opens its
 * file. The plain body is preferred, with the HTML body converted to text as the fallback.
 */
#include "MailReader.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include <json/value.h>

#include "FileInfo.h"
#include "HtmlText.h"

namespace {

void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// State shared by the whole walk. vecNames and vecShown run in parallel, and their length is the
// number of files created, while nIndex also counts failed attempts. Once bLimit is set,
// WalkObject returns at once for every further object.
struct MailWalk {
  std::string sBody;
  std::string sHtmlBody;
  std::vector<std::string> vecNames;  // as written
  std::vector<std::string> vecShown;  // as the sender named them
  std::string sFolder;
  uint64_t nMax = 0;
  bool bLimit = false;
  bool bFolderMade = false;
  unsigned nIndex = 0;
};

// Creates the attachment file (a new file, never through a link) and returns its descriptor.
int CreateAttachment(MailWalk& walk, const std::string& sWanted) {
  if (!walk.bFolderMade) {
    // The folder is made when the first attachment needs it, so a mail without attachments leaves
    // none. mkdir makes one level, so the parent must exist.
    if (mkdir(walk.sFolder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    walk.bFolderMade = true;
  }
  ++walk.nIndex;
  std::string sName = CMailReader::SafeAttachmentName(sWanted, walk.nIndex);
  // O_EXCL makes the open fail when the name is taken, which leads to the numbered retry: a second
  // "report.doc" met as attachment 2 becomes "2_report.doc".
  int fd = open((walk.sFolder + "/" + sName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Two attachments of one name: the second one is numbered.
    sName = std::to_string(walk.nIndex) + "_" + sName;
    fd = open((walk.sFolder + "/" + sName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  // Names are recorded after a successful open, so the lists hold no file that was not created and
  // their indexes keep matching.
  if (fd >= 0) {
    walk.vecNames.push_back(sName);
    walk.vecShown.push_back(sWanted.empty() ? sName : sWanted);
  }
  return fd;
}

bool TakeSlot(MailWalk& walk) {
  // The limit is flagged by the first attachment beyond it: with nMax 3, a mail of three
  // attachments passes and the fourth sets bLimit.
  if (walk.vecNames.size() >= walk.nMax) {
    walk.bLimit = true;
    return false;
  }
  return true;
}

void WalkObject(GMimeObject* obj, MailWalk& walk) {
  if (obj == nullptr || walk.bLimit) return;
  if (GMIME_IS_MULTIPART(obj)) {
    GMimeMultipart* multi = GMIME_MULTIPART(obj);
    const int n = g_mime_multipart_get_count(multi);
    for (int i = 0; i < n; ++i) WalkObject(g_mime_multipart_get_part(multi, i), walk);
    return;
  }
  if (GMIME_IS_MESSAGE_PART(obj)) {
    // An attached message is saved whole and not walked into, so its own attachments stay inside
    // the .eml file.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(obj));
    if (inner == nullptr || !TakeSlot(walk)) return;
    const char* sSubject = g_mime_message_get_subject(inner);
    std::string sName = sSubject != nullptr && *sSubject != '\0' ? sSubject : "message";
    sName += ".eml";
    const int fd = CreateAttachment(walk, sName);
    if (fd < 0) return;
    // The stream takes over the descriptor and closes it when released, so there is no close here.
    GMimeStream* stream = g_mime_stream_fs_new(fd);
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream);
    g_mime_stream_flush(stream);
    g_object_unref(stream);
    return;
  }
  if (!GMIME_IS_PART(obj)) return;
  GMimePart* part = GMIME_PART(obj);
  const char* sFilename = g_mime_part_get_filename(part);
  // A text part with a file name counts as an attachment even when it is not marked as one, and so
  // does not become the body.
  const bool bAttachment = g_mime_part_is_attachment(part) || (sFilename != nullptr && *sFilename != '\0');
  if (!bAttachment && GMIME_IS_TEXT_PART(obj)) {
    GMimeContentType* type = g_mime_object_get_content_type(obj);
    char* sText = g_mime_text_part_get_text(GMIME_TEXT_PART(obj));
    if (sText != nullptr) {
      // The first non-empty part of each kind is kept. A mail offering plain text and HTML fills
      // both fields, and Convert chooses between them.
      if (g_mime_content_type_is_type(type, "text", "html")) {
        if (walk.sHtmlBody.empty()) walk.sHtmlBody = sText;
      } else if (walk.sBody.empty()) {
        walk.sBody = sText;
      }
      g_free(sText);
    }
    return;
  }
  if (!TakeSlot(walk)) return;
  const int fd = CreateAttachment(walk, sFilename != nullptr ? sFilename : "");
  if (fd < 0) return;
  GMimeStream* stream = g_mime_stream_fs_new(fd);
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content != nullptr) g_mime_data_wrapper_write_to_stream(content, stream);
  g_mime_stream_flush(stream);
  g_object_unref(stream);
}

void SplitLines(const std::string& sText, Json::Value& lines) {
  size_t nStart = 0;
  while (nStart < sText.size()) {
    size_t nEnd = sText.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = sText.size();
    std::string sLine = sText.substr(nStart, nEnd - nStart);
    // Drops the "\r" because ParseEml puts its own "\r\n" after every line. "a\r\n\r\nb\r\n" gives
    // "a", an empty line and "b", with no further line for the closing break.
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    lines.append(sLine);
    nStart = nEnd + 1;
  }
}

}  // namespace

std::string CMailReader::SafeAttachmentName(const std::string& sName, unsigned nIndex) {
  std::string sBase = sName;
  const size_t nSep = sBase.find_last_of("/\\");
  if (nSep != std::string::npos) sBase.erase(0, nSep + 1);
  for (char& c : sBase) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  // Checked after the path is cut off, so "docs/.." is caught as well as "..": with nIndex 3 both
  // become "attachment3".
  if (sBase.empty() || sBase == "." || sBase == "..") return "attachment" + std::to_string(nIndex);
  // Drops the front and keeps the end, where the extension stands. 200 bytes leave room for the
  // number CreateAttachment may put in front.
  if (sBase.size() > 200) sBase.erase(0, sBase.size() - 200);
  return sBase;
}

bool CMailReader::Convert(const std::string& sMailFile, const std::string& sAttachFolder, uint64_t nMaxAttachments,
                          std::string& sJson) {
  InitGMime();
  m_sError.clear();
  m_nAttachments = 0;
  const int fd = open(sMailFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    m_sError = "Cannot open mail " + sMailFile;
    return false;
  }
  GMimeStream* stream = g_mime_stream_fs_new(fd);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  // The parser holds its own reference to the stream, so this one can be released now.
  g_object_unref(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (message == nullptr) {
    m_sError = "Not a mail message: " + sMailFile;
    return false;
  }
  MailWalk walk;
  walk.sFolder = sAttachFolder;
  walk.nMax = nMaxAttachments;
  WalkObject(g_mime_message_get_mime_part(message), walk);
  Json::Value root(Json::objectValue);
  const char* sSubject = g_mime_message_get_subject(message);
  root["subject"] = sSubject != nullptr ? sSubject : "";
  std::string sBody = walk.sBody;
  if (sBody.empty() && !walk.sHtmlBody.empty()) {
    sBody = doctext::HtmlToText(walk.sHtmlBody);
  }
  Json::Value lines(Json::arrayValue);
  SplitLines(sBody, lines);
  root["text"] = std::move(lines);
  Json::Value names(Json::arrayValue);
  for (const std::string& sName : walk.vecNames) names.append(sName);
  root["attachments"] = std::move(names);
  Json::Value shown(Json::arrayValue);
  for (const std::string& sName : walk.vecShown) shown.append(sName);
  root["attachment_names"] = std::move(shown);
  // sSubject points into the message, so the release has to wait until the record holds its copy.
  g_object_unref(message);
  m_nAttachments = walk.vecNames.size();
  sJson = WriteCompactJson(root);
  // sJson is already filled here, which lets ParseMail tell a reached limit from an unreadable
  // mail; this needs the caller to pass sJson in empty.
  if (walk.bLimit) {
    m_sError = "Mail " + sMailFile + " holds more than " + std::to_string(nMaxAttachments) + " attachments";
    return false;
  }
  return true;
}
