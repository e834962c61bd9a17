/*
 * Converts text between the caller's encoding and GBK by one of three routes: a code translator,
 * the detection model or a plain copy. Open picks the route and the conversions follow the members
 * it set without locking, so Open and Close must not run while other threads convert.
 */
#include "CallerCoding.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/BufferManager.h"
#include "base/CallerEncoding.h"
#include "base/Globals.h"
#include "base/IconvConvert.h"
#include "encoding/EncodingDetector.h"
#include "encoding/TableTranslator.h"

namespace edge {

CallerCoding::CallerCoding() = default;
CallerCoding::~CallerCoding() { Close(); }

bool CallerCoding::Open(const std::string& sDataDir, int nEncode, const Plan& plan) {
  // Drops the earlier state first, so a failed Open leaves encoding 0 and plain copying.
  Close();
  if (nEncode == kEncodeDetect && plan.bDetect) {
    const std::string sModel = sDataDir + "/CodeTrans.model";
    if (CodeTrans_Initialize(sModel.c_str()) < 0) {
      SetLastErrorMessage("Fail read encoding recognition file " + sModel);
      return false;
    }
    m_bModel = true;
  } else if (nEncode >= plan.nFirstTable && nEncode <= plan.nLastTable) {
    // Held locally until its status is known, so a failed translator is freed on return and
    // m_pTranslator stays null.
    std::unique_ptr<CCodeTran> translator(new CCodeTran(sDataDir.c_str(), nEncode));
    if (translator->GetStatus() != 1) {
      SetLastErrorMessage("Cannot open the code tables of encoding " + std::to_string(nEncode) + " in " + sDataDir);
      return false;
    }
    m_pTranslator = std::move(translator);
  }
  m_nEncode = nEncode;
  return true;
}

void CallerCoding::Close() {
  m_pTranslator.reset();
  if (m_bModel) CodeTrans_Destroy();
  m_bModel = false;
  m_nEncode = 0;
}

std::string CallerCoding::ToGbk(const char* s) const {
  if (s == nullptr) return std::string();
  if (m_pTranslator) {
    std::string sGbk;
    m_pTranslator->CodeToGBK(s, sGbk);
    return sGbk;
  }
  if (m_bModel) {
    const size_t n = std::strlen(s);
    // The extra byte leaves room for a terminator; the resize below then cuts to the reported
    // length, capped at n.
    std::string sGbk(n + 1, '\0');
    size_t nWritten = n;
    CodeTrans_ToAnsi(kCodeTypeNone, s, n, &sGbk[0], nWritten);
    sGbk.resize(std::min(nWritten, n));
    return sGbk;
  }
  return std::string(s);
}

std::string CallerCoding::FromGbk(const std::string& sGbk) const {
  std::string sOut;
  if (m_pTranslator) {
    m_pTranslator->GBKToCode(sGbk.c_str(), sOut);
  } else if (m_nEncode == kEncodeDetect || IsUtf8Encoding(m_nEncode)) {
    ANSIToUTF8(sGbk.c_str(), sOut);
  } else {
    sOut = sGbk;
  }
  return sOut;
}

const char* CallerCoding::LastError() const { return HandOut(FromGbk(GetLastErrorMessage())); }

const char* HandOut(const std::string& s) {
  if (g_pBufManager != nullptr) {
    char* pCopy = new char[s.size() + 1];
    std::memcpy(pCopy, s.c_str(), s.size() + 1);
    return g_pBufManager->AddBuffer(pCopy);
  }
  thread_local std::string sHeld;
  // Replaces this thread's earlier text, so a pointer from its previous call through here goes
  // stale.
  sHeld = s;
  return sHeld.c_str();
}

}  // namespace edge
