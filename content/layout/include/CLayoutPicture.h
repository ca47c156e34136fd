#pragma once
// An image file from the image directory, scaled to fill the box exactly.
#include "CLayoutElement.h"

class CLayoutPicture : public CLayoutElement {
public:
    using CLayoutElement::CLayoutElement;
    void print() override;
    void retrieveContent(const tXMLNode&) override {}
};
