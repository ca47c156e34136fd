#pragma once
// Where an element's own coordinates land on the canvas, and drawing through
// its transforms by mapping canvas pixels back into the element.
//
// Pushing each element pixel forward through a rotation leaves canvas pixels
// that no element pixel reaches (holes inside every shape turned by an angle
// that is not a quarter turn) and moves pixel corners instead of pixel
// areas.  Mapping each canvas pixel's centre back instead covers every pixel
// exactly once and puts quarter turns on the pixels the area covers.
#include <cstdint>
#include <functional>

#include "tImage.h"
#include "tSimpleSvg.h"

// The element's matrix followed by those of its ancestors, as one:
// (x, y) -> (a x + c y + e, b x + d y + f), element to canvas.
struct tSvgPlacement {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    static tSvgPlacement of(const tSimpleSvgElement* element);
};

// Narrows the rectangle (x, y, w, h) of the element's coordinates to the
// part whose pixels can reach the canvas; false when none can.
bool svgClipToCanvas(const tSimpleSvgElement* element, const tImageMin& canvas, int& x, int& y, int& w, int& h);

// Calls paint (canvas x, canvas y, element x, element y) for every canvas
// pixel whose centre, mapped back through the element's transforms, lies in
// the element pixel (element x, element y) of the rectangle (x, y, w, h).
// The work is bounded by the canvas, whatever the rectangle's size.
void svgDrawInverse(const tSimpleSvgElement* element, const tImageMin& canvas, int x, int y, int w, int h,
                    const std::function<void(uint32_t, uint32_t, int, int)>& paint);

// A mask of the part (x, y, w, h) of the element's coordinates, drawn by
// `draw` with `transform` and `ctx` handed to the drawing operation: the mask
// pixel under element pixel (x + i, y + j) is covered when the drawing wrote it.
class tSvgMask {
public:
    tSvgMask(int x, int y, int w, int h);
    tImage& image() { return m_image; }
    // The callback and its context that move element pixels into the mask.
    static void shift(int& px, int& py, void* mask);
    bool covered(int elementX, int elementY) const;
    // Colour the drawing must use so that covered() sees its pixels.
    static constexpr uint32_t INK = 0;

private:
    tImage m_image;
    int m_x;
    int m_y;
};
