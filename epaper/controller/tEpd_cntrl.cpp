// The abstract panel controller: state every panel has.
#include "tEpd_cntrl.h"

namespace {
// Exchanges the two edge positions (1 and 2); the centre (0) stays.
int swapEdge(int v) { return v == 1 ? 2 : v == 2 ? 1 : v; }
// Valid positions are 0 (the centre) and the two edges, 1 and 2.
bool isPosition(int v) { return v >= 0 && v <= 2; }
} // namespace

tEpd_cntrl::tEpd_cntrl(unsigned char port, epdc_getVcom_fn getVcom, epdc_panelDataRead_fn onPanelDataRead)
    : m_port(port), m_getVcom(getVcom), m_onPanelDataRead(onPanelDataRead) {}

// partFb and fastFb are released under their own locks, the same locks other methods hold while
// using them.
tEpd_cntrl::~tEpd_cntrl() {
    mainFb.reset();
    {
        tLockGuard guard(partLock, "~tEpd_cntrl");
        partFb.reset();
    }
    tLockGuard guard(fastLock, "~tEpd_cntrl");
    fastFb.reset();
}

// The assigned image and the inited flag are dropped before reset, so the controller must
// initialise again with the new waveform file.
void tEpd_cntrl::setWaveformFile(const tString& file, int temperatureOffset, int waveformId) {
    m_waveformFile = file;
    unassignImage();
    m_inited = false;
    m_temperatureOffset = temperatureOffset;
    setWaveformId(waveformId);
    reset();
}

void tEpd_cntrl::forceClearScreen(bool on) {
    m_forceClear = on;
    if (on && mainFb) {
        mainFb->setValid(true);
        adviseFullUpdate();
    }
}

bool tEpd_cntrl::loadContent(const tString& file) { return mainFb && mainFb->loadContent(file); }

bool tEpd_cntrl::saveContent(const tString& file) { return mainFb && mainFb->saveContent(file); }

bool tEpd_cntrl::saveFbContent(const tString& file) { return !file.empty() && mainFb && mainFb->savePng(file); }

// File and rotation are stored first. Rotation 0 takes the positions unchecked. Rotations 1 to 3
// rotate valid positions, and invalid input keeps the previous positions. For example, rotation 1
// with horizontal 0 and vertical 1 gives horizontal 2 and vertical 0.
void tEpd_cntrl::setWaitIconFile(const tString& file, int rotation, int horizontal, int vertical) {
    m_waitIconFile = file;
    m_waitIconRotation = rotation;
    if (rotation == 0) {
        m_waitIconHorizontal = horizontal;
        m_waitIconVertical = vertical;
        return;
    }
    if (rotation < 0 || rotation > 3 || !isPosition(horizontal) || !isPosition(vertical)) return;
    switch (rotation) {
    case 1:
        m_waitIconHorizontal = swapEdge(vertical);
        m_waitIconVertical = horizontal;
        break;
    case 2:
        m_waitIconHorizontal = swapEdge(horizontal);
        m_waitIconVertical = swapEdge(vertical);
        break;
    default:
        m_waitIconHorizontal = vertical;
        m_waitIconVertical = swapEdge(horizontal);
        break;
    }
}
