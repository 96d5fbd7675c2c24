// Value lookup in an effect's parameter text.
#pragma once

namespace Demo {

// The value of key in text (lines key=value, each ending in CR LF): the characters after the
// first '=' at or after the first occurrence of key, up to the next CR. Returns a new buffer
// the caller owns. A key that does not occur is reported in a message titled with the key, and
// a shared constant empty string (never to be freed or written) is returned.
char* findParam(const char* text, const char* key);

}  // namespace Demo
