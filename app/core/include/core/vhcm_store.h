#pragma once
// The configuration store's part for the mode for visually handicapped
// users: its two settings and the relations that give a reference image the
// alternative image shown instead while the mode is active.  One
// alternative image may serve several reference images.
//
// Images of a relation live in the work directory.  A relation holds their
// paths there (work directory + bare file name); an operation takes either
// that path or the bare name, and refuses anything else, so no name from a
// web form or from cfg.xml can point the sign at a file outside.  Names and
// paths are then compared exactly.
//
// Every operation takes the lock "_vhcm" itself.
#include <vector>

#include "core/tParam.h"
#include "kt/tCriticalSection.h"
#include "kt/tString.h"

class tXML;
class tXMLNode;

struct pk_vhcm_image {
    tString refImg;   // path of the reference image
    tString vhcmImg;  // path of the alternative image
};

class tVhcmStore {
public:
    tVhcmStore();
    ~tVhcmStore();
    tVhcmStore(const tVhcmStore&) = delete;
    tVhcmStore& operator=(const tVhcmStore&) = delete;

    // Operating and activation mode; null is refused.
    bool getVhcm(tVhcm* out) const;
    bool setVhcm(tVhcm* in);

    // The directory the images are in; it ends with a separator once set.
    void vhcm_setWorkDirectory_ts(const tString& workDir);
    void clearVhcmSettings_ts();
    // Replaces every relation of refImg by {refImg, vhcmImg}; false when
    // both name the same image or either is refused (logged).
    bool vhcm_assignImageToRefImage_ts_(const tString& refImg, const tString& vhcmImg);
    // True when at least one relation of refImg was removed.
    bool vhcm_removeAssignement_ts_(const tString& refImg);
    // The path assigned to refImg (of the first relation); empty when none.
    tString vhcm_getAssignedVhcmImage_(const tString& refImg) const;
    // The reference image of the first relation using vhcmImg; empty when none.
    tString vhcm_getAssignedReferenceImage_(const tString& vhcmImg) const;

    // The "vhcm" section of cfg.xml.  Reading replaces the relations and
    // keeps only those whose two images exist; writing leaves out those
    // whose images are gone, so they disappear at the next start.
    void readVhcmSettings_ts(tXML* xml, const tString& workDir);
    void writeVhcmSettings_ts(const tXMLNode& root) const;

private:
    // The path of an image named by its bare name or its path in the work
    // directory; false for anything else.
    bool imagePath(const tString& name, tString& path) const;

    mutable tCriticalSection lock_{"_vhcm"};
    tVhcm settings_;
    std::vector<pk_vhcm_image> relations_;
    tString workDir_;
};
