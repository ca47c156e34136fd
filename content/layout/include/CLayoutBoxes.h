#pragma once
// Container boxes that stack their children: a column downwards, a row (and
// a text row, which behaves as a row) from left to right.  Children with a
// size of their own keep it; the rest share what remains equally.
#include "CLayoutElement.h"

class CLayoutColumn : public CLayoutElement {
public:
    using CLayoutElement::CLayoutElement;
    void setSize(int w, int h, bool recursive) override;
    void setPosition(int x, int y) override;
};

class CLayoutRow : public CLayoutElement {
public:
    using CLayoutElement::CLayoutElement;
    void setSize(int w, int h, bool recursive) override;
    void setPosition(int x, int y) override;
};

class CLayoutTextRow : public CLayoutRow {
public:
    using CLayoutRow::CLayoutRow;
};
