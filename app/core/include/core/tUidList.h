#pragma once
// A list of 64-bit image ids as the central server hands them out, with a
// checksum by which two parties tell whether they hold the same set of
// images without exchanging the list.
#include <vector>

#include "kt/tString.h"

class tUidList {
public:
    tUidList() = default;
    explicit tUidList(const std::vector<unsigned long long>& values) : values_(values) {}
    tUidList(const tUidList&) = default;
    // Holds a and b when they are non-zero, each once.
    tUidList(unsigned long long a, unsigned long long b);
    virtual ~tUidList() = default;

    tUidList& operator=(const std::vector<unsigned long long>& values);
    tUidList& operator=(const tUidList& other);
    void set(const tUidList& other) { *this = other; }

    void clear() { values_.clear(); }
    unsigned int size() const { return static_cast<unsigned int>(values_.size()); }
    // 0 past the end.
    unsigned long long get(unsigned int index) const;
    unsigned long long operator[](unsigned int index) const { return get(index); }
    // Nothing happens past the end.
    void erase(unsigned int pos);
    bool contains(unsigned long long id) const;

    void push_back(unsigned long long id) { values_.push_back(id); }
    void addOnce(unsigned long long id);
    void addValid(unsigned long long id);
    void addValidAndOnce(unsigned long long id);
    void addValidAndOnce(const tUidList& other);

    // True when a is greater than b.
    static bool sortValues(unsigned long long& a, unsigned long long& b) { return a > b; }

    // SHA-1 (hex text) over the decimal forms of the distinct ids in
    // ascending order, joined without separator.
    tString checksum() const;

private:
    std::vector<unsigned long long> values_;
};
