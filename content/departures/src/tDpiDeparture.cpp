/*
 * Holds one departure: line, destination, time, category and journey id. Assignment goes through
 * set, which copies all five fields and returns early on self-assignment; compare counts two
 * departures equal only when all five match.
 */
#include "tDpiData.h"

tDpiDeparture::tDpiDeparture(const tString& line, const tString& destination, const tString& time,
                             teCategory category)
    : line_(line), destination_(destination), time_(time), category_(category) {}

void tDpiDeparture::set(const tDpiDeparture& other) {
    if (&other == this) return;
    line_ = other.line_;
    destination_ = other.destination_;
    time_ = other.time_;
    category_ = other.category_;
    // The constructor takes no journey id, so this copy is the only way shown here that an
    // assigned departure gets its source's id.
    journeyId_ = other.journeyId_;
}

tDpiDeparture& tDpiDeparture::operator=(const tDpiDeparture& other) {
    set(other);
    return *this;
}

bool tDpiDeparture::compare(const tDpiDeparture& other) const {
    return line_ == other.line_ && destination_ == other.destination_ && time_ == other.time_ &&
           category_ == other.category_ && journeyId_ == other.journeyId_;
}
