#include "segmenter/CIDChecker.h"

#include <cstring>

#include "segmenter/NumberString.h"

namespace {

struct ProvinceRow {
  int code;
  const char* name;  // GBK
};

// First two digits of the administrative division codes and their provinces.
const ProvinceRow kProvinces[] = {
    {11, "\xB1\xB1\xBE\xA9"},          // 北京
    {12, "\xCC\xEC\xBD\xF2"},          // 天津
    {13, "\xBA\xD3\xB1\xB1"},          // 河北
    {14, "\xC9\xBD\xCE\xF7"},          // 山西
    {15, "\xC4\xDA\xC3\xC9\xB9\xC5"},  // 内蒙古
    {21, "\xC1\xC9\xC4\xFE"},          // 辽宁
    {22, "\xBC\xAA\xC1\xD6"},          // 吉林
    {23, "\xBA\xDA\xC1\xFA\xBD\xAD"},  // 黑龙江
    {31, "\xC9\xCF\xBA\xA3"},          // 上海
    {32, "\xBD\xAD\xCB\xD5"},          // 江苏
    {33, "\xD5\xE3\xBD\xAD"},          // 浙江
    {34, "\xB0\xB2\xBB\xD5"},          // 安徽
    {35, "\xB8\xA3\xBD\xA8"},          // 福建
    {36, "\xBD\xAD\xCE\xF7"},          // 江西
    {37, "\xC9\xBD\xB6\xAB"},          // 山东
    {41, "\xBA\xD3\xC4\xCF"},          // 河南
    {42, "\xBA\xFE\xB1\xB1"},          // 湖北
    {43, "\xBA\xFE\xC4\xCF"},          // 湖南
    {44, "\xB9\xE3\xB6\xAB"},          // 广东
    {45, "\xB9\xE3\xCE\xF7"},          // 广西
    {46, "\xBA\xA3\xC4\xCF"},          // 海南
    {50, "\xD6\xD8\xC7\xEC"},          // 重庆
    {51, "\xCB\xC4\xB4\xA8"},          // 四川
    {52, "\xB9\xF3\xD6\xDD"},          // 贵州
    {53, "\xD4\xC6\xC4\xCF"},          // 云南
    {54, "\xCE\xF7\xB2\xD8"},          // 西藏
    {61, "\xC9\xC2\xCE\xF7"},          // 陕西
    {62, "\xB8\xCA\xCB\xE0"},          // 甘肃
    {63, "\xC7\xE0\xBA\xA3"},          // 青海
    {64, "\xC4\xFE\xCF\xC4"},          // 宁夏
    {65, "\xD0\xC2\xBD\xAE"},          // 新疆
    {71, "\xCC\xA8\xCD\xE5"},          // 台湾
    {81, "\xCF\xE3\xB8\xDB"},          // 香港
    {82, "\xB0\xC4\xC3\xC5"},          // 澳门
    {91, "\xB9\xFA\xCD\xE2"},          // 国外
};

const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
const char kCheckChars[] = "10X98765432";

bool AllDigits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int DigitsValue(const char* s, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

}  // namespace

char CCIDChecker::GetCheckCode(const char* sID17) const {
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (sID17[i] - '0') * kWeights[i];
  // Digits only (the callers test them first), so the sum is never negative.
  return kCheckChars[sum % 11];
}

std::string CCIDChecker::Change15To18(const char* sID15) const {
  std::string s(sID15, 6);
  s += "19";
  s.append(sID15 + 6, 9);
  s += GetCheckCode(s.c_str());
  return s;
}

void CCIDChecker::ExtractPersonInfo(const char* sID18, _tPersonInfo& info) const {
  info.district_id = DigitsValue(sID18, 6);
  info.birthday = tm{};
  info.birthday.tm_year = DigitsValue(sID18 + 6, 4) - 1900;
  info.birthday.tm_mon = DigitsValue(sID18 + 10, 2) - 1;
  info.birthday.tm_mday = DigitsValue(sID18 + 12, 2);
  info.gender = (sID18[16] - '0') % 2;
  info.prov[0] = 0;
}

bool CCIDChecker::GetProv(int nDistrictId, char* sProv) const {
  const int code = nDistrictId / 10000;
  for (const ProvinceRow& row : kProvinces) {
    if (row.code == code) {
      std::strncpy(sProv, row.name, 13);
      sProv[13] = 0;
      return true;
    }
  }
  return false;
}

int CCIDChecker::ValidCheck(const char* sID) const {
  const size_t len = sID ? std::strlen(sID) : 0;
  if (len != 15 && len != 18) return -1;
  // The digits are tested before anything is computed from them: a check character computed over
  // other bytes would index past the table of check characters.
  if (!AllDigits(sID, len == 15 ? 15 : 17)) return -2;
  const std::string id = len == 15 ? Change15To18(sID) : std::string(sID);
  if (id[17] != GetCheckCode(id.c_str())) return -3;
  _tPersonInfo info;
  ExtractPersonInfo(id.c_str(), info);
  if (!GetProv(info.district_id, info.prov)) return -4;
  if (!IsValidDate(info.birthday, true)) return -5;
  return 1;
}
