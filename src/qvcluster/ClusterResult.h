// The cluster result document: every cluster of the main engine described by its phrase and the
// sub-phrases the second engine finds in the cluster's own documents, with its documents.
#pragma once

#include <string>

class CCodeTran;
class CParserCore;

// The encoding the document declares: the encoding its bytes are in (the caller's encoding with a
// translator, GBK without).
const char* ClusterResultEncoding(const CCodeTran* pCodeTran);

// Whether the GBK text sHay holds sNeedle starting on a character boundary.
bool GbkContains(const std::string& sHay, const std::string& sNeedle);

// The XML document of the main engine's clusters as they stand (the caller parses first). At most
// nClusParameter clusters with at most nDocParameter documents each; the second engine is reset
// and rerun for every cluster written. Clusters with exactly the same documents are written as
// one, whose feature joins theirs. Features are converted with the translator when there is one.
std::string BuildClusterResult(CParserCore& mainCore, CParserCore& secondCore, int nClusParameter, int nDocParameter,
                               const CCodeTran* pCodeTran);
