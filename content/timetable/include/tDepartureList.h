#pragma once
// The first plan of a TAFO timetable as seven lists of departure times, one
// per weekday, with the next departure after a given time worded as a
// German sentence for a speech engine.
#include <memory>
#include <vector>

#include "kt/tString.h"
#include "kt/tTime.h"

struct tDeparture {
    unsigned time = 0;          // seconds after midnight
    tStringList footnotes;      // texts of the footnotes that apply
};

class tDepartureList {
public:
    enum teDepartureLang { LANG_GERMAN = 0 };

    tDepartureList();
    ~tDepartureList();
    tDepartureList(const tDepartureList&) = delete;
    tDepartureList& operator=(const tDepartureList&) = delete;

    // Deletes every departure (destination and line stay).
    void clear();
    // day 0 Monday .. 6 Sunday; null when day > 6.
    tDeparture* addDeparture(unsigned char day, unsigned seconds);
    unsigned getDepartureCount(unsigned char day) const;
    tDeparture* getDeparture(unsigned char day, unsigned index) const;
    // The earliest departure of list day at or after seconds; null when none.
    tDeparture* getNearestDeparture(unsigned char day, unsigned seconds) const;
    // The next departure at or after now (seconds of now ignored), else the
    // earliest of the following day; null when there is none.
    tDeparture* getNextDeparture(const tTime& now) const;
    // The next departure as a spoken sentence followed by its footnotes.
    tString getNextDeparture(const tTime& now, teDepartureLang lang) const;
    // Fills the lists from the first plan of a TAFO XML file; a file that
    // does not parse leaves them empty.
    void loadDeparturesFromTafoXml(const tString& file);

    const tString& getDestination() const { return destination_; }
    const tString& getLine() const { return line_; }

private:
    tDeparture* nextDeparture(const tTime& now, bool& nextDay) const;

    tString destination_;
    tString line_;
    std::vector<std::unique_ptr<tDeparture>> days_[7];
};
