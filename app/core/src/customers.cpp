/*
 * Maps a customer index to its domain and long name from a fixed table of four. An index of 4 or
 * more yields an empty string instead of reading past the table.
 */
#include "core/customers.h"

namespace {

struct Customer {
    const char* domain;
    const char* longName;
};

constexpr unsigned CUSTOMER_COUNT = 4;
constexpr Customer CUSTOMERS[CUSTOMER_COUNT] = {
    {"lu", "luVorn"},
    {"cu1", "customer 1"},
    {"cu2", "customer 2"},
    {"cu3", "customer 3"},
};

} // namespace

const char* pkCus_getDomainName(unsigned index) {
    return index < CUSTOMER_COUNT ? CUSTOMERS[index].domain : "";
}

const char* pkCus_getLongName(unsigned index) {
    return index < CUSTOMER_COUNT ? CUSTOMERS[index].longName : "";
}
