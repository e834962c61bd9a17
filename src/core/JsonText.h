// JSON text in the layout of jsoncpp's stream writer at its default settings (tab indentation,
// "name" : value, members in name order), written by hand because strings must keep GBK and
// other non-ASCII bytes as they are: only the seven short escapes and \u00XX for the remaining
// control bytes are used.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Appends the n bytes of s as a quoted JSON string.
void AppendJsonString(std::string& out, const char* s, size_t n);
inline void AppendJsonString(std::string& out, const std::string& s) { AppendJsonString(out, s.data(), s.size()); }

// One object: its members in name order, each value already written as JSON.
using JsonMembers = std::vector<std::pair<std::string, std::string>>;
// An array of objects; "null" for none.
std::string JsonObjectArray(const std::vector<JsonMembers>& vecObjects);
