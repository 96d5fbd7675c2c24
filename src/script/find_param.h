// Value lookup in an effect's parameter text (lines key=value, each ending in CR LF).
#pragma once

#include <string>

namespace Demo {

// The value of the first occurrence of key anywhere in text: the characters after the first
// equals sign at or after the match, up to the next carriage return. The match is a plain
// substring search, so a key that is a prefix of another key, or that occurs inside a value,
// matches where it first appears.
//
// A missing key shows a message titled with the key and yields an empty value, which effects
// read as "not given" (as they do an empty value). The value is never cut: a value longer than
// the 254 characters of well-formed text comes back whole. With no equals sign after the match
// the value is the rest of the key's line; with no carriage return after the equals sign it
// runs to the end of the text.
std::string findParam(const char* text, const char* key);

}  // namespace Demo
