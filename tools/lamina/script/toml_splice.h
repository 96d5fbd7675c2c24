// Editing a TOML text in place: a value's characters replaced, a key added to a table, whole
// tables added or removed, and every other byte of the file left as it was (comments, order,
// spacing, number formatting, line endings).
//
// Values are found through toml++'s source regions, whose columns count characters (code
// points), not bytes; TomlText turns them into byte offsets of the text it parsed. Edits are
// collected as splices against that one text and applied together, so an edit that touches
// several places (a table removed and references to it renumbered) is computed on one parse.
//
// Tables' extents, which toml++ does not give (a header's region is the header alone):
//   - a table's section runs from its header line to the last line holding one of its own
//     keys or values (or the header alone when it has none); its sub-tables ([animator.curve]
//     under [[animator]]) have sections of their own, which belong to it;
//   - its leading comment is the run of comment lines directly above its header, with no
//     blank line between;
//   - removing a table removes, for it and each of its sub-tables, the leading comment, the
//     section and the blank lines after it, so the neighbours keep the spacing they had. A
//     comment separated from a table by a blank line (a banner over a group of tables) stays.
//   - a table added after another goes after the last line of its last section, with one
//     blank line before it; at the end of the file, after one blank line too.
//
// Pure functions of their arguments; any thread.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lamina {

// Bytes [begin, end) of a text replaced by `text`.
struct Splice {
    size_t begin = 0;
    size_t end = 0;
    std::string text;
};

// Applies splices given against `text` (in any order). False with error set when two overlap
// or one lies outside the text; two insertions at the same place go in the order given.
bool applySplices(const std::string& text, std::vector<Splice> splices, std::string& out, std::string& error);

// A parsed TOML text with the byte positions of what it holds.
class TomlText {
public:
    // False with error set ("LINE: what") when the text is not TOML, or holds a character
    // that toml++ cannot be trusted to read (script_toml.h). A text scriptFromToml accepted
    // has been looked at for those already (compiled).
    bool parse(std::string text, std::string& error, bool compiled = false);

    const std::string& text() const { return text_; }
    const toml::table& root() const { return root_; }
    // "\r\n" when the text's first line ends so, else "\n": the ending of lines added.
    const std::string& newline() const { return newline_; }

    // The byte range of a node's source region (a value, an array, an inline table, or a
    // table's header). Nullopt for a node without a region.
    std::optional<std::pair<size_t, size_t>> range(const toml::node& node) const;

    // The splice that sets `key` of table t to valueText: the value replaced when the key is
    // there, else `key = valueText` added (after the table's last key line, or before an
    // inline table's closing brace). Nullopt when t's place cannot be found.
    std::optional<Splice> setKey(const toml::table& t, const std::string& key, const std::string& valueText) const;
    // The splice that replaces a node's characters.
    std::optional<Splice> replace(const toml::node& node, const std::string& valueText) const;

    // The splices that remove a table written with a header (an element of an array of
    // tables, or a [table]) with its sub-tables, as the notes above describe.
    std::vector<Splice> removeTable(const toml::table& t) const;
    // The text of such a table and its sub-tables, header to last line, with the splices
    // that lie inside it applied (each must lie wholly inside or outside its sections).
    std::optional<std::string> tableText(const toml::table& t, const std::vector<Splice>& inside = {}) const;
    // The splice that adds tableText (whole lines, each ended by newline()) after table t
    // with its sub-tables, or at the end of the text when t is null.
    Splice insertAfter(const toml::table* t, const std::string& tableText) const;

private:
    struct Section {
        size_t header = 0;     // line of the header (0-based)
        size_t lastLine = 0;   // last line of its own keys and values, or the header
    };
    size_t byteOf(int64_t line, int64_t column) const;  // toml++'s 1-based line and column
    size_t lineOfByte(size_t byte) const;
    size_t lineEnd(size_t line) const;  // the byte after the line's newline (or the text's end)
    bool isBlank(size_t line) const;
    bool isComment(size_t line) const;
    // The sections of t and of the tables under it that have headers, in file order.
    std::vector<Section> sectionsOf(const toml::table& t) const;
    std::optional<Section> sectionAt(size_t headerLine) const;
    void collect(const toml::node& node, bool isHeaderTable);

    std::string text_;
    toml::table root_;
    std::string newline_ = "\n";
    std::vector<size_t> lineStarts_;
    std::vector<size_t> headerLines_;   // sorted
    std::vector<bool> insideValue_;     // a line within a multi-line value, after its first line
    // For each value (anything but a table with a header): its first and last line.
    std::vector<std::pair<size_t, size_t>> valueLines_;
};

// Numbers as a person types them: the shortest decimal that reads back as the same 32-bit
// float, whole numbers with ".0" ("0.35", "2.0", "-0.0", "1e-7", "3.4028235e38"). Nullopt
// for a value that is not finite.
std::optional<std::string> tomlFloat(float value);
std::string tomlInteger(int64_t value);
// "[0.0, 1.0, 0.5]"; nullopt when one is not finite.
std::optional<std::string> tomlFloatArray(const float* values, size_t count);
// A basic string, quoted, with what TOML requires escaped. The text must be UTF-8.
std::string tomlString(const std::string& text);
// A bare key when the name allows one, else a quoted key.
std::string tomlKey(const std::string& name);

}  // namespace lamina
