// How every `--help` of the tool lays out its options: names as they are typed, a value's kind
// (INT, FLOAT, TEXT) without the validator's wording, and an allowed range in the description
// ("Frames per second (default 60; 1 to 1000)"), so no parser notation reaches the reader.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace lamina {

class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

// "1 to 1000" from a range check's description ("INT in [1 - 1000]", "NUMBER from 1 to 1000"),
// or "" for any other check.
std::string rangeOfCheck(const std::string& description);

}  // namespace lamina
