/*
 * Splits a GBK mail header line into records of address, names and direction. ExtractEmail works
 * outward from an '@': forward over the domain, then backward over the user name, the Latin name
 * and the Chinese name. The backward walk stops at segStart, which is moved past each finished
 * address, so no byte lands in two records. The result vector is emptied first and stays empty for
 * a null line or one without '@'.
 */
#include "text/MailAddress.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool IsAddressByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char Lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

bool IsLatinNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("\", -._\t", c) != nullptr;
}

// The header words are compared by their first occurrence before the first '@'.
bool OccursBefore(const char* sLine, const char* word, const char* at) {
  const char* hit = std::strstr(sLine, word);
  return hit != nullptr && hit < at;
}

// A Chinese name ends at these punctuation characters (： 。 ， in GBK, and their ASCII forms).
bool IsNameStop(const char* p, size_t len) {
  if (len == 1) {
    return *p == ':' || *p == ';' || *p == ',';
  }
  return std::memcmp(p, "\xA3\xBA", 2) == 0 || std::memcmp(p, "\xA1\xA3", 2) == 0 ||
         std::memcmp(p, "\xA3\xAC", 2) == 0;
}

}  // namespace

void ExtractEmail(const char* sLine, std::vector<_email>& vecEmail) {
  vecEmail.clear();
  if (sLine == nullptr) {
    return;
  }
  const char* at = std::strchr(sLine, '@');
  if (at == nullptr) {
    return;
  }
  const char* direction = "send";
  if (OccursBefore(sLine, "\xCA\xD5", at)) {  // 收
    direction = "recv";
  } else if (OccursBefore(sLine, "\xB3\xAD", at)) {  // 抄
    direction = "copy_to";
  } else if (OccursBefore(sLine, "\xC3\xDC", at)) {  // 密
    direction = "secret_to";
  }

  const char* segStart = sLine;
  while (at != nullptr) {
    _email mail;
    mail.direction = direction;

    const char* p = at + 1;
    while (IsAddressByte(static_cast<unsigned char>(*p))) {
      mail.domainname += Lower(static_cast<unsigned char>(*p));
      ++p;
    }
    bool last = false;
    if (*p == '"') {
      // A quoted address is a display name; the real one follows in angle brackets.
      p = std::strchr(p, '>');
      // Without a '>' the record is still stored, but nothing after it is read; last also keeps
      // strspn away from a null pointer.
      if (p == nullptr) {
        last = true;
      }
    }
    const char* nextSeg = last ? nullptr : p + std::strspn(p, ">;,\r\n \t");

    const char* q = at;  // q is one past the byte under examination
    while (q > segStart && IsAddressByte(static_cast<unsigned char>(q[-1]))) {
      --q;
    }
    for (const char* u = q; u < at; ++u) {
      mail.username += Lower(static_cast<unsigned char>(*u));
    }
    while (q > segStart && std::strchr("<\" \t", q[-1]) != nullptr && q[-1] != '\0') {
      --q;
    }
    const char* nameEnd = q;
    while (q > segStart && IsLatinNameByte(static_cast<unsigned char>(q[-1]))) {
      --q;
    }
    mail.enName.assign(q, nameEnd - q);
    // The walk back took the separators between name and address as name bytes, so they are
    // trimmed here.
    while (!mail.enName.empty() && std::strchr(", -\t", mail.enName.back()) != nullptr) {
      mail.enName.pop_back();
    }
    while (q > segStart && (q[-1] == '"' || q[-1] == ' ' || q[-1] == '\t')) {
      --q;
    }
    const char* cnEnd = q;
    while (q > segStart) {
      const bool high = (static_cast<unsigned char>(q[-1]) & 0x80) != 0;
      // A high byte that opens the segment has no partner; stepping back two bytes would leave the
      // segment.
      if (high && q - 1 == segStart) {
        break;
      }
      const size_t len = high ? 2 : 1;
      if (IsNameStop(q - len, len)) {
        break;
      }
      q -= len;
    }
    mail.cnName.assign(q, cnEnd - q);
    vecEmail.push_back(std::move(mail));

    if (last) {
      break;
    }
    segStart = nextSeg;
    at = std::strchr(segStart, '@');
  }
}
