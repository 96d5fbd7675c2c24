#include "help_format.h"

#include <regex>

namespace lamina {

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
    if (positional) return option->get_name(true, false);
    // get_name(false, true) would add a negated flag's value ("--no-cache{false}").
    std::string names;
    for (const std::string& s : option->get_snames()) names += (names.empty() ? "-" : ",-") + s;
    for (const std::string& l : option->get_lnames()) names += (names.empty() ? "--" : ",--") + l;
    return names;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    std::string out;
    // Positionals are named by what they hold, and the usage line shows which are required.
    if (option->get_type_size() != 0 && option->nonpositional()) {
        std::string kind = option->get_type_name();
        kind = kind.substr(0, kind.find(':'));
        if (kind == "UINT") kind = "INT";
        if (!kind.empty()) out += " " + kind;
        if (option->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
        else if (option->get_expected_min() > 1) out += " x " + std::to_string(option->get_expected());
        if (option->get_required()) out += " (required)";
    }
    return out;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::string text = option->get_description();
    std::string kind = option->get_type_name();
    const size_t colon = kind.find(':');
    if (colon == std::string::npos) return text;
    const std::string range = rangeOfCheck(kind.substr(colon + 1));
    if (range.empty() || text.find(range) != std::string::npos) return text;
    if (!text.empty() && text.back() == ')') return text.substr(0, text.size() - 1) + "; " + range + ")";
    return text + (text.empty() ? "" : " ") + "(" + range + ")";
}

std::string rangeOfCheck(const std::string& description) {
    static const std::regex bracketed(R"(^\w+ in \[(\S+) - (\S+)\]$)");
    static const std::regex worded(R"(^\w+ from (\S+) to (\S+)$)");
    std::smatch m;
    if (std::regex_match(description, m, bracketed) || std::regex_match(description, m, worded))
        return m[1].str() + " to " + m[2].str();
    return "";
}

}  // namespace lamina
