// The text form of a demo script: TOML in which effects are named, events and animators refer
// to effects by name, and each effect type's event parameters have names. Type and parameter
// names are those of the engine's registered effect tables (script/effect_factory.h).
//
//   time_offset = 0.0
//   tempo = 132.0                # optional: beats per minute for the authoring tools
//
//   [[effect]]
//   name = "fade-out"            # unique; events refer to it
//   type = "fade"                # a type name, or the numeric type id
//   text = ["Key=value"]         # parameter text: lines, each ended by CR LF in the file
//                                # (or text = "exact\r\nbytes", or text_hex = "4b65793d")
//   [[event]]
//   effect = "fade-out"          # an effect name, or its index
//   start = 200.0
//   duration = 19.0
//   layer = 15
//   colour = [0.0, 0.0, 0.0]     # named parameters of the effect's type ...
//   alpha = 1.0
//   params = [0.0, 0.0]          # ... and/or raw params[0..]; names override raw entries
//
//   [[animator]]
//   event = 0                    # event index (or the event's optional `name`)
//   param = "alpha"              # a parameter name, "colour[1]", or an index
//   base = 0.0
//   scale = 1.0
//   sine = { mode = 1, frequency = 2.0, amplitude = 0.5, phase = 0.0, offset = 0.5 }
//   # power = {mode, rate, exponent}, random = {mode, min, max},
//   # sync = {mode, channel, scale}, spare = {mode, a, b, c, d, e}
//   [animator.curve]
//   mode = 1
//   edge = 0.0
//   keys = [[0.0, 0.0], [1.0, 10.0]]
//
// Floats may also be written as "0xHHHHHHHH", their exact bits (decompiling uses this for NaN).
#pragma once

#include "script/demo_file.h"

#include <string>

namespace lamina {

// TOML that compiles back to exactly the bytes of script.
std::string scriptToToml(const Demo::DemoScript& script);

// Parses the text form. On failure returns false with error set to "FILE:LINE: key 'K': what".
bool scriptFromToml(const std::string& text, const std::string& fileName, Demo::DemoScript& script,
                    std::string& error);

// toml++ 3.3 misreads some characters outside ASCII where TOML allows none (outside strings
// and comments) and first after a line-ending backslash: the line of the first such, or 0
// when the text has none, with what it is. Anything else that parses TOML text of a user's
// checks it first, as the compiler does.
long unsafeNonAsciiLine(const std::string& text, const char*& what);

}  // namespace lamina
