#pragma once
// The link rules of docs/conventions.md ("Link rules"): which deliverables
// each deliverable may name among its dynamic dependencies.  Every other
// shared library of the build is a platform stand-in and names none.
#include <map>
#include <string>
#include <vector>

namespace linkrules {

struct Rule {
    std::string deliverable;           // "librasterkit", "ovra"
    std::vector<std::string> mayLink;  // deliverables
};

struct Table {
    bool ok = false;
    std::string error;
    std::vector<Rule> rules;
};

// The table under the heading "## Link rules": a row per deliverable, its
// name in backquotes in the first column, in the second the deliverables it
// may link in backquotes, or "none".  Further columns are for the reader.
Table readTable(const std::string& markdown);

// The file a deliverable is built as: lib<x>.so for a library, the name for
// a program.
std::string fileOf(const std::string& deliverable);

// What breaks the rules, one line each.  `built` maps the file name of every
// built shared library, and of every built program deliverable, to its
// NEEDED entries; deliverables not built are not judged.
std::vector<std::string> violations(const std::vector<Rule>& rules,
                                    const std::map<std::string, std::vector<std::string>>& built);

}  // namespace linkrules
