/*
 * Reads the link rules table out of the conventions markdown and judges built files against it.
 * readTable walks the text line by line and keeps only the rows of the "Link rules" section,
 * splitting each with cells, trimmed and quotedNames. At the first row it cannot use, it returns a
 * Table whose ok is false and whose error says why. fileOf turns a deliverable into its file name.
 * violations keys the rules by that file name, reduces each NEEDED entry to a deliverable with
 * deliverableNamed, and reports every entry that no rule allows.
 */
#include "link_rules.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace linkrules {
namespace {

// Each pair of backquotes gives one name, in order: " `a`, `b` " gives a and b. An unpaired last
// backquote is dropped, and "``" gives one empty name.
std::vector<std::string> quotedNames(const std::string& cell) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = cell.find('`', at)) != std::string::npos) {
        const size_t end = cell.find('`', at + 1);
        if (end == std::string::npos) break;
        names.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

// The text up to the first bar is dropped, and getline yields no empty cell after the closing bar,
// so "| `x` | none |" gives the two cells " `x` " and " none ".
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row.substr(row.find('|') + 1));
    std::string cell;
    while (std::getline(in, cell, '|')) out.push_back(cell);
    return out;
}

// "  ab \r" gives "ab", found at 2 with length 3 - 2 + 1; a blank text gives empty.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// True for the "|---|:--|" row under a header, and for a blank line, which readTable has already
// skipped for not starting with a bar.
bool isSeparator(const std::string& row) { return row.find_first_not_of("|-: \t\r") == std::string::npos; }

Table failed(const std::string& why) {
    Table t;
    t.error = why;
    return t;
}

// The deliverable a NEEDED entry names ("librasterkit.so" and any versioned
// "librasterkit.so.1"), or empty.
std::string deliverableNamed(const std::string& needed, const std::set<std::string>& deliverables) {
    // Cutting at the first ".so" makes both "librasterkit.so" and "librasterkit.so.1" give
    // librasterkit; a name without ".so" is looked up whole, and "libpng16.so.16" gives libpng16,
    // which is no deliverable.
    const std::string stem = needed.substr(0, needed.find(".so"));
    return deliverables.count(stem) ? stem : std::string();
}

}  // namespace

Table readTable(const std::string& markdown) {
    std::stringstream in(markdown);
    std::string line;
    bool inSection = false;
    bool headerSeen = false;
    Table table;
    while (std::getline(in, line)) {
        // Only second-level headings match, since "### x" fails the "## " prefix; the section
        // therefore runs until the next "## " heading, and the loop stops there.
        if (line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = trimmed(line.substr(3)) == "Link rules";
            continue;
        }
        if (!inSection || trimmed(line).rfind('|', 0) != 0 || isSeparator(line)) continue;
        // The first table line of the section is its header and is never read as a rule.
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        const std::vector<std::string> c = cells(trimmed(line));
        const std::vector<std::string> name = c.empty() ? std::vector<std::string>() : quotedNames(c[0]);
        // A first cell with no quoted name, or with two, ends the whole read.
        if (name.size() != 1) return failed("a row without one deliverable name: " + line);
        Rule rule{name[0], c.size() > 1 ? quotedNames(c[1]) : std::vector<std::string>()};
        // An empty second cell is refused rather than taken as none; only the literal word none
        // allows an empty mayLink.
        if (rule.mayLink.empty() && (c.size() < 2 || trimmed(c[1]) != "none"))
            return failed("a row that neither names what it links nor says none: " + line);
        for (const Rule& r : table.rules)
            if (r.deliverable == rule.deliverable) return failed("two rows for " + rule.deliverable);
        table.rules.push_back(rule);
    }
    if (table.rules.empty()) return failed("no link rules table found");
    // Checked after every row is read, so a row may allow a deliverable that is listed further
    // down.
    for (const Rule& r : table.rules)
        for (const std::string& other : r.mayLink)
            if (std::none_of(table.rules.begin(), table.rules.end(),
                             [&](const Rule& x) { return x.deliverable == other; }))
                return failed(r.deliverable + " may link " + other + ", which is no deliverable of the table");
    table.ok = true;
    return table;
}

std::string fileOf(const std::string& deliverable) {
    return deliverable.rfind("lib", 0) == 0 ? deliverable + ".so" : deliverable;
}

std::vector<std::string> violations(const std::vector<Rule>& rules,
                                    const std::map<std::string, std::vector<std::string>>& built) {
    std::set<std::string> deliverables;
    std::map<std::string, const Rule*> ruleOfFile;
    for (const Rule& r : rules) {
        deliverables.insert(r.deliverable);
        ruleOfFile[fileOf(r.deliverable)] = &r;
    }
    std::vector<std::string> found;
    // built is a map, so lines come out ordered by file name, and within a file in NEEDED order; a
    // deliverable named twice gives two lines.
    for (const auto& [file, needed] : built) {
        const auto rule = ruleOfFile.find(file);
        for (const std::string& entry : needed) {
            const std::string target = deliverableNamed(entry, deliverables);
            if (target.empty()) continue;
            // A built file that no row names may link no deliverable at all, though it may link
            // any library outside the table.
            if (rule == ruleOfFile.end()) {
                found.push_back(file + " links the deliverable " + target +
                                ", but a platform stand-in links no deliverable");
            } else if (std::find(rule->second->mayLink.begin(), rule->second->mayLink.end(), target) ==
                       rule->second->mayLink.end()) {
                found.push_back(file + " links " + target + ", which the link rules do not allow");
            }
        }
    }
    return found;
}

}  // namespace linkrules
