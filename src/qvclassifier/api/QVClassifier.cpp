// The rule classifier's exports: one engine for the library, made when the library is loaded,
// each call through the library edge.
#include "QVClassifier.h"

#include "TextParser.h"
#include "base/Globals.h"
#include "edge/EdgeCall.h"

namespace {

CTextParser gcTParser;

}  // namespace

bool classifier_init(const char* conf, const char* sInitDirPath, const char* /*sLicenceCode*/) {
  return edge::Call("classifier_init", false, [&] {
    g_nEncodeType = 1;  // the last-error text is handed out in UTF-8 from now on
    GetDefaultPath(sInitDirPath);
    return gcTParser.fn_bInit(conf);
  });
}

const char* classifier_exec(const char* sTitle, const char* sContent, int iType) {
  return edge::Call<const char*>("classifier_exec", nullptr, [&] {
    _stDoc d;
    if (sTitle != nullptr) d.sTitle = sTitle;
    if (sContent != nullptr) d.sContent = sContent;
    return gcTParser.fn_bClassify(d, iType);
  });
}

const char* classifier_exec1(_stDoc& d, int iType) {
  return edge::Call<const char*>("classifier_exec1", nullptr, [&] { return gcTParser.fn_bClassify(d, iType); });
}

const char* classifier_detail(const char* classname) {
  return edge::Call<const char*>("classifier_detail", nullptr, [&] { return gcTParser.fn_vGetDetail(classname); });
}

void classifier_setsimthresh(float fSim) {
  edge::Run("classifier_setsimthresh", [&] { gcTParser.SetSimThresh(fSim); });
}

void classifier_exit() {
  edge::Run("classifier_exit", [] { gcTParser.fn_vClear(); });
}

const char* classifier_GetLastErrorMsg() { return edge::ErrorText(GetLastErrorMsg); }
