#pragma once
// Departure lists: the upcoming departures at a stop (line, destination,
// minutes until departure, vehicle category, journey id) with the stop's
// location and the time of the last change.  Read from and written to the
// "/dpi" XML format.  Every operation takes the list's own lock and the
// texts come out as copies, so one list may be shared between threads.
#include <memory>
#include <vector>

#include "kt/tBlob.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tDpiDeparture {
public:
    enum teCategory { CAT_NONE = 0, CAT_BUS = 1, CAT_TRAM = 2, CAT_METRO = 4 };

    tDpiDeparture() = default;
    tDpiDeparture(const tDpiDeparture& other) = default;
    tDpiDeparture(const tString& line, const tString& destination, const tString& time, teCategory category);
    ~tDpiDeparture() = default;

    void set(const tDpiDeparture& other);
    tDpiDeparture& operator=(const tDpiDeparture& other);
    // True when all five fields are equal.
    bool compare(const tDpiDeparture& other) const;
    // Sets the journey id; a second call replaces the first.
    void addJourneyId(const tString& id) { journeyId_ = id; }

    const tString& getLine() const { return line_; }
    const tString& getDestination() const { return destination_; }
    // Minutes until departure, as text.
    const tString& getTime() const { return time_; }
    teCategory getCategory() const { return category_; }
    const tString& getJourneyId() const { return journeyId_; }

private:
    tString line_;
    tString destination_;
    tString time_;
    teCategory category_ = CAT_NONE;
    tString journeyId_;
};

class tDpiData {
public:
    tDpiData();
    explicit tDpiData(const tString& xmlFile);
    ~tDpiData();
    tDpiData(const tDpiData&) = delete;
    tDpiData& operator=(const tDpiData&) = delete;

    // Replaces the departures by those of a departure XML file; equal
    // departures (line, destination, time, category) are kept once.  False
    // for an empty name or a file that does not parse.
    bool load(const tString& xmlFile);

    // "" 0; "bus" 1, "tram" 2, "metro"/"subway" 4 (any case); else 0.
    static tDpiDeparture::teCategory parseCategory(tString name);

    bool getDeparture(unsigned index, tDpiDeparture& out);
    bool getFirstDeparture(tDpiDeparture& out);
    unsigned getDepartureCount();

    // Appends a copy; false for null.
    bool addDeparture(const tDpiDeparture* d);
    // Stamps the list's time; unless allowDuplicate, a departure already
    // present (line, destination, time, category) is refused.
    bool addDeparture(const tString& line, const tString& destination, const tString& time, bool allowDuplicate,
                      tDpiDeparture::teCategory category, const tString& journeyId);
    bool addDeparture(const tString& line, const tString& destination, const tString& time, bool allowDuplicate,
                      const tString& categoryName, const tString& journeyId);
    bool departurePresent(const tString& line, const tString& destination, const tString& time,
                          tDpiDeparture::teCategory category);

    // time := the current local hour and minute as "hh:mm".
    void updateTime();
    // By minutes (text that is no number counts as 0), then by line as text;
    // stable.
    void sort();
    // Deletes departures from the end until count remain (negative: none).
    void reduce(int count);
    // Deletes all departures; time, city and district stay.
    void clear();
    // Copies other's departures, time, city and district.
    void set(const tDpiData& other);
    // Same departures regardless of order (and the same time unless ignoreTime).
    bool compare(const tDpiData& other, bool ignoreTime);
    // The list as "/dpi" XML (UTF-8) in blob; false for a null blob or empty name.
    bool getXml(const tString& name, tBlob* blob);

    tString getTime() const;
    tString getCity() const;
    tString getDistrict() const;

private:
    // Everything the list holds, copied under the lock in one go.
    struct Snapshot {
        std::vector<tDpiDeparture> departures;
        tString time;
        tString city;
        tString district;
    };
    Snapshot snapshot() const;
    static tString currentTime();

    mutable tCriticalSection lock_;
    std::vector<std::unique_ptr<tDpiDeparture>> departures_;
    tString time_;
    tString city_;
    tString district_;
};
