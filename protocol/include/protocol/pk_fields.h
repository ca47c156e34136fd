#pragma once
// Every message class lists its fields once, through a visitor, with the wire
// tag, the JSON key and the first protocol version that carries the field.
// The same list drives the binary writer and reader and the JSON writer and
// reader, so the four codings can never disagree about a field.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <type_traits>
#include <vector>

#include "kt/tString.h"

class pk_fieldVisitor;

// A list of nested records as a visitor sees it.
class pk_objectList {
public:
    virtual ~pk_objectList() = default;
    virtual size_t count() const = 0;
    virtual size_t maxItems() const = 0;
    virtual void clear() = 0;
    virtual void add() = 0;
    virtual void visitItem(size_t index, pk_fieldVisitor& v) = 0;
};

class pk_fieldVisitor {
public:
    explicit pk_fieldVisitor(unsigned version) : version_(version) {}
    virtual ~pk_fieldVisitor() = default;

    unsigned version() const { return version_; }
    bool ok() const { return ok_; }

    virtual void unsignedField(unsigned tag, const char* key, unsigned since, uint64_t& v, uint64_t max) = 0;
    virtual void signedField(unsigned tag, const char* key, unsigned since, int64_t& v, int64_t min, int64_t max) = 0;
    virtual void realField(unsigned tag, const char* key, unsigned since, double& v) = 0;
    virtual void boolField(unsigned tag, const char* key, unsigned since, bool& v) = 0;
    virtual void textField(unsigned tag, const char* key, unsigned since, tString& v) = 0;
    virtual void bytesField(unsigned tag, const char* key, unsigned since, std::vector<uint8_t>& v) = 0;
    virtual void textListField(unsigned tag, const char* key, unsigned since, tStringList& v, size_t maxItems) = 0;
    virtual void unsignedListField(unsigned tag, const char* key, unsigned since, std::vector<uint64_t>& v,
                                   size_t maxItems) = 0;
    virtual void objectListField(unsigned tag, const char* key, unsigned since, pk_objectList& list) = 0;

protected:
    // Writers leave out what an older protocol version does not know.
    // Version 0 is read as version 1.
    bool carries(unsigned since) const { return since <= (version_ ? version_ : 1u); }
    void fail() { ok_ = false; }

private:
    unsigned version_;
    bool ok_ = true;
};

// Lists of nested records kept in a deque (pointers to items stay valid
// while items are appended).  T lists its own fields with fields(visitor).
template <class T>
class pk_dequeOf : public pk_objectList {
public:
    pk_dequeOf(std::deque<T>& items, size_t maxItems) : items_(items), max_(maxItems) {}
    size_t count() const override { return items_.size(); }
    size_t maxItems() const override { return max_; }
    void clear() override { items_.clear(); }
    void add() override { items_.emplace_back(); }
    void visitItem(size_t index, pk_fieldVisitor& v) override { items_[index].fields(v); }

private:
    std::deque<T>& items_;
    size_t max_;
};

// One call per field, whatever the member's width: the visitor works on 64
// bits and the reader refuses values that do not fit the member.
template <class T>
inline void pk_field(pk_fieldVisitor& v, unsigned tag, const char* key, unsigned since, T& member) {
    if constexpr (std::is_same<T, bool>::value) {
        v.boolField(tag, key, since, member);
    } else if constexpr (std::is_floating_point<T>::value) {
        double d = member;
        v.realField(tag, key, since, d);
        member = static_cast<T>(d);
    } else if constexpr (std::is_unsigned<T>::value) {
        uint64_t u = member;
        v.unsignedField(tag, key, since, u, std::numeric_limits<T>::max());
        member = static_cast<T>(u);
    } else {
        static_assert(std::is_signed<T>::value, "integer, bool or floating point member");
        int64_t s = member;
        v.signedField(tag, key, since, s, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        member = static_cast<T>(s);
    }
}

inline void pk_field(pk_fieldVisitor& v, unsigned tag, const char* key, unsigned since, tString& member) {
    v.textField(tag, key, since, member);
}

inline void pk_field(pk_fieldVisitor& v, unsigned tag, const char* key, unsigned since,
                     std::vector<uint8_t>& member) {
    v.bytesField(tag, key, since, member);
}

template <class T>
inline void pk_field(pk_fieldVisitor& v, unsigned tag, const char* key, unsigned since, std::deque<T>& items,
                     size_t maxItems) {
    pk_dequeOf<T> list(items, maxItems);
    v.objectListField(tag, key, since, list);
}
