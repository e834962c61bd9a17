// Reading the rules of a rule file into the engine's tables.
#pragma once

#include "RuleRecords.h"

class CXMLParamReader;

// Reads "certainty", "rules.rulenum" and rules 0 to rulenum - 1 from the reader and appends them to
// the tables. False at the first fault, described in fault; the tables may then hold part of the
// file, so callers load into a copy. bSuccessLine is false when the file holds 0 rules (no success line is logged then).
bool LoadRuleText(CXMLParamReader& reader, _stRuleTables& tables, _stLoadFault& fault, bool& bSuccessLine);
