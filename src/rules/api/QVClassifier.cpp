// The rule classifier's exports: one engine for the library, made when the library is loaded.
#include "QVClassifier.h"

#include "Globals.h"
#include "TextParser.h"

namespace {

CTextParser gcTParser;

}  // namespace

bool classifier_init(const char* conf, const char* sInitDirPath, const char* /*sLicenceCode*/) {
  g_nEncodeType = 1;  // the last-error text is handed out in UTF-8 from now on
  GetDefaultPath(sInitDirPath);
  return gcTParser.fn_bInit(conf);
}

const char* classifier_exec(const char* sTitle, const char* sContent, int iType) {
  _stDoc d;
  if (sTitle != nullptr) d.sTitle = sTitle;
  if (sContent != nullptr) d.sContent = sContent;
  return classifier_exec1(d, iType);
}

const char* classifier_exec1(_stDoc& d, int iType) { return gcTParser.fn_bClassify(d, iType); }

const char* classifier_detail(const char* classname) { return gcTParser.fn_vGetDetail(classname); }

void classifier_setsimthresh(float fSim) { gcTParser.SetSimThresh(fSim); }

void classifier_exit() { gcTParser.fn_vClear(); }

const char* classifier_GetLastErrorMsg() { return GetLastErrorMsg(); }
