// Mail addresses and the names written before them in a mail header line (GBK).
#pragma once

#include <string>
#include <vector>

struct _email {
  std::string username;    // before '@', lower case
  std::string domainname;  // after '@', lower case
  std::string cnName;      // the Chinese name written before the address
  std::string enName;      // the Latin name written before the address
  std::string direction;   // "recv", "copy_to", "secret_to" or "send"
};

// One record per '@' of the line. The direction of the whole line comes from the header word before
// the first '@': 收 "recv", else 抄 "copy_to", else 密 "secret_to", else "send".
void ExtractEmail(const char* sLine, std::vector<_email>& vecEmail);
