// Reads a mail file (.eml, MIME) in process with GMime and writes what the mail record of the file
// text extractor needs: a JSON object {"subject": text, "text": [body lines], "attachments":
// [file names as written], "attachment_names": [the same as the sender named them]} in UTF-8 (encoded headers and body charsets decoded, base64 and quoted-printable
// bodies decoded), and every attachment as a file in the attachment folder. A message attached
// to the mail becomes a file ending in ".eml". Attachment names are the sender's: only their last
// path component is used, and names that are empty, "." or ".." or that exist already get a
// numbered name of their own.
#pragma once

#include <cstdint>
#include <string>

class CMailReader {
 public:
  // Reads sMailFile; creates sAttachFolder (below a private folder) when there are attachments.
  // At most nMaxAttachments files are written. True with sJson filled; false with ErrorText(),
  // sJson still filled (body and the attachments written) when only the limit was reached.
  bool Convert(const std::string& sMailFile, const std::string& sAttachFolder, uint64_t nMaxAttachments,
               std::string& sJson);
  const std::string& ErrorText() const { return m_sError; }
  uint64_t Attachments() const { return m_nAttachments; }

  // The attachment's file name as written (without folder); nIndex numbers unnamed ones.
  static std::string SafeAttachmentName(const std::string& sName, unsigned nIndex);

 private:
  std::string m_sError;
  uint64_t m_nAttachments = 0;
};
