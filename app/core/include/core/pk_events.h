#pragma once
// The device's persistent event journal.  Equal events are counted, not
// repeated: an entry keeps its first time, its latest time and id, and the
// number of occurrences.  An event may name a reference image of the image
// directory; the journal keeps a copy of it ("evtId<id>_<name>") in its own
// directory so that the picture shown at the time can be looked at later.
// The journal is rewritten whole to events.xml after every change.
#include <memory>
#include <mutex>

#include "kt/tCriticalSection.h"
#include "kt/tString.h"
#include "protocol/pk_messageEvents.h"

class pk_events {
public:
    // Cleared by the controller after its last save before the program
    // ends, so that nothing is written while it goes down.
    bool savingAllowed = true;

    pk_events(tString imageDirectory, tString eventDirectory);
    ~pk_events();
    pk_events(const pk_events&) = delete;
    pk_events& operator=(const pk_events&) = delete;

    // Adds or merges an event now (type 0 to 6, category 0 to 2; others
    // are ignored) and saves.
    void addEvent(const tString& text, unsigned short type, unsigned char cat, const tStringList* subEvents,
                  const tString& refImage);
    void addEvent(const tString& text, unsigned first, unsigned last, unsigned id, unsigned short type,
                  unsigned char cat, const tStringList* subEvents, unsigned occ, tString refImage, bool loading);

    // Empties the journal; with note the event "event list cleared" is
    // added (and saved), otherwise the file changes at the next save.
    void clear(bool note);
    unsigned count();
    bool getEvent(pk_messageEvent& out, unsigned index);
    bool getEventList(pk_messageEventsRsp& out);
    // Writes events.xml while saving is allowed; false when nothing was written.
    bool save();

    const tString& filePath() const { return filePath_; }
    // Where the reference copy of an event lies.
    tString referenceCopyPath(unsigned id, const tString& refImage) const;

private:
    pk_messageEvent* getMatchingEvent_nts(unsigned short type, unsigned char cat, const tString& text,
                                          const tStringList* subEvents, const tString& refImage);
    bool mayMerge_nts(const pk_messageEvent& match, tString& refImage) const;
    void read();
    void removeUnrelatedFiles_nts();
    static void onEventDesignedToBeDeleted(void* owner, pk_messageEvent* event);

    tString imageDirectory_;
    tString eventDirectory_;
    tString filePath_;
    unsigned lastId_ = 0;
    bool shuttingDown_ = false;
    tCriticalSection lock_{"_hev"};  // guards the container and the last id
    std::mutex saveMutex_;
    std::unique_ptr<pk_messageEventsRsp> events_;
};
