// Columns stack their children downwards, rows (and text rows) from left to
// right.  A child that has a size of its own after preSetSize keeps it; the
// others share what remains equally (integer division).
#include "CLayoutBoxes.h"
#include "pixel_math.h"

using namespace layout_px;

// The first pass lets each child size itself. Children with a height get it, with the full width
// unless they chose one, and it is subtracted from the remainder; the rest then share it. An inner
// height of 100 with one fixed child of 30 and two free ones gives each free child 35.
void CLayoutColumn::setSize(int w, int h, bool recursive) {
    setOwnSize(w, h);
    if (!recursive || m_children.empty()) return;
    int remaining = m_innerHeight;
    int shared = 0;
    for (CLayoutElement* c : m_children) {
        c->preSetSize(m_innerWidth, m_innerHeight);
        if (c->height() != 0) {
            const int cw = c->width() != 0 ? c->width() : m_innerWidth;
            c->setSize(cw, c->height(), true);
            remaining = sub(remaining, c->height());
        } else {
            ++shared;
        }
    }
    if (shared == 0) return;
    // Integer division leaves leftover pixels unused: 35 shared by 2 gives 17 each and one spare
    // row. A negative remainder, when fixed children exceed the box, is shared as a negative size.
    const int share = remaining / shared;
    for (CLayoutElement* c : m_children) {
        if (c->height() != 0) continue;
        c->setSize(c->width() != 0 ? c->width() : m_innerWidth, share, true);
    }
}

void CLayoutColumn::setPosition(int x, int y) {
    setOwnPosition(x, y);
    // Children stack from the inner top, each advancing the cursor by its outer height, margins
    // included.
    int cursor = m_y;
    for (CLayoutElement* c : m_children) {
        c->setPosition(m_x, cursor);
        cursor = add(cursor, c->height());
    }
}

// The same two passes as for columns, along the width: fixed-width children first, then the
// remainder shared equally.
void CLayoutRow::setSize(int w, int h, bool recursive) {
    setOwnSize(w, h);
    if (!recursive || m_children.empty()) return;
    int remaining = m_innerWidth;
    int shared = 0;
    for (CLayoutElement* c : m_children) {
        c->preSetSize(m_innerWidth, m_innerHeight);
        if (c->width() != 0) {
            const int ch = c->height() != 0 ? c->height() : m_innerHeight;
            c->setSize(c->width(), ch, true);
            remaining = sub(remaining, c->width());
        } else {
            ++shared;
        }
    }
    if (shared == 0) return;
    const int share = remaining / shared;
    for (CLayoutElement* c : m_children) {
        if (c->width() != 0) continue;
        c->setSize(share, c->height() != 0 ? c->height() : m_innerHeight, true);
    }
}

void CLayoutRow::setPosition(int x, int y) {
    setOwnPosition(x, y);
    const CLayoutElement* previous = nullptr;
    for (CLayoutElement* c : m_children) {
        if (!previous) {
            c->setPosition(m_x, m_y);
        } else {
            // The next child starts at the previous child's outer left edge plus its outer width,
            // so margins are not counted twice.
            const int px = add(sub(previous->x(), previous->marginLeftPx()), previous->width());
            c->setPosition(px, m_y);
        }
        previous = c;
    }
}
