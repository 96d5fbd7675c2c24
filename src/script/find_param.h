// Looking up one value in an effect's parameter text.
#pragma once

namespace Demo {

// The value of `key` in `text` (lines key=value, each ending in CR LF): the first occurrence of
// the key anywhere in the text, then everything after the next '=' up to the next CR, at most
// 254 characters. Returns a new buffer of 255 bytes or more that the caller owns. A key that
// does not occur shows a message titled with the key and returns a shared constant empty
// string, never to be written or freed.
char* findParam(const char* text, const char* key);

}  // namespace Demo
