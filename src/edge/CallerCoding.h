// The caller's encoding for a library whose engine works in GBK while its caller speaks another
// encoding: the code translator of that encoding, or the encoding-detection model for the
// detecting encoding -1, and the conversions both ways. One object per library, opened by its start
// and closed by its stop; after the open it only reads, so any number of threads may convert.
#pragma once

#include <memory>
#include <string>

class CCodeTran;

namespace edge {

class CallerCoding {
 public:
  // Which encodings a library serves through a code translator (the others are GBK as they
  // stand), and whether it detects the encoding of each text for -1.
  struct Plan {
    int nFirstTable = 1;
    int nLastTable = 5;
    bool bDetect = false;
  };

  CallerCoding();
  ~CallerCoding();
  CallerCoding(const CallerCoding&) = delete;
  CallerCoding& operator=(const CallerCoding&) = delete;

  // Takes the encoding nEncode and loads what it needs from the data directory sDataDir. False,
  // with a last-error text naming the encoding and the folder (or the model file), when that fails;
  // nothing stays loaded then.
  bool Open(const std::string& sDataDir, int nEncode, const Plan& plan);
  // Frees the translator and the model; the encoding is 0 (GBK) again.
  void Close();

  int Encoding() const { return m_nEncode; }
  // The translator (null for GBK, detection and encodings outside the plan).
  CCodeTran* Translator() const { return m_pTranslator.get(); }

  // The caller's text in GBK (null gives "").
  std::string ToGbk(const char* s) const;
  // A GBK text in the caller's encoding: through the translator, UTF-8 for detection and for the
  // UTF-8 encodings without a translator, otherwise as it stands.
  std::string FromGbk(const std::string& sGbk) const;
  // The last-error text in the caller's encoding: pooled while the string pool exists (see
  // base/Globals.h), else valid until this thread's next such call.
  const char* LastError() const;

 private:
  int m_nEncode = 0;
  std::unique_ptr<CCodeTran> m_pTranslator;
  bool m_bModel = false;
};

// A text for the caller, held as the last-error text is: in the string pool while it exists,
// else in a buffer of this thread valid until its next such call.
const char* HandOut(const std::string& s);

}  // namespace edge
