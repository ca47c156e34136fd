#pragma once
// Panel framebuffers: the picture of one e-paper panel as 16 grey levels,
// 4 bits per pixel, laid out exactly as the Epson controller's image memory
// takes it.  Pixel (x, y) lives in byte (x + y * width) / 2, an even
// pixel index in the low nibble, an odd one in the high nibble (with the even
// widths of all panels: even x low, odd x high); level 0 is black, 15 white.
//
// framebuffer_epson is the plain grey framebuffer; framebuffer_epson_cfa the
// framebuffer of a colour panel whose colour pixels are 2 x 2 blocks of
// framebuffer pixels behind a colour filter (red, green, blue, unfiltered).
// Every framebuffer owns its content; none has a lock.
#include <memory>

#include "kt/tBlob.h"
#include "kt/tString.h"

class tImage;

class epdc_framebuffer {
public:
    epdc_framebuffer(unsigned short width, unsigned short height);
    virtual ~epdc_framebuffer() = default;
    epdc_framebuffer(const epdc_framebuffer&) = delete;
    epdc_framebuffer& operator=(const epdc_framebuffer&) = delete;

    int type() const { return m_type; }
    unsigned fb_width() const { return m_width; }
    unsigned fb_height() const { return m_height; }
    // The update area, in framebuffer pixels and stored rows.
    int areaLeft() const { return m_areaLeft; }
    int areaTop() const { return m_areaTop; }
    int areaWidth() const { return m_areaWidth; }
    int areaHeight() const { return m_areaHeight; }

    virtual unsigned getBufferOffset(unsigned x, unsigned y) const = 0;
    virtual void setSize(unsigned width, unsigned height);
    // An empty framebuffer of the same kind and size, and a copy of this
    // one, for the caller (null in the base).
    virtual std::unique_ptr<epdc_framebuffer> getNewFrambuffer() const { return nullptr; }
    virtual std::unique_ptr<epdc_framebuffer> copyFrambuffer() const { return nullptr; }
    virtual void clearHistogram() {}
    // counts: 16 values, one per level.
    virtual void getHistogram(unsigned* /*counts*/) const {}
    virtual tString printHistogram() const { return tString(); }
    virtual void copyHistogram(const epdc_framebuffer* /*from*/) {}
    virtual unsigned char getPixel(unsigned x, unsigned y) const = 0;
    virtual void setPixel(unsigned x, unsigned y, unsigned char level) = 0;
    virtual bool mono() const { return false; }
    virtual unsigned px_height() const { return m_height; }
    virtual unsigned px_width() const { return m_width; }
    virtual unsigned char* buf() { return nullptr; }
    virtual const unsigned char* buf() const { return nullptr; }
    virtual unsigned fbByteCount() const { return 0; }
    virtual tBlob* getFb() { return nullptr; }
    // True when the content may be shown.
    virtual bool valid() const { return false; }
    virtual void setValid(bool) {}
    // True once content was assigned, loaded, copied or drawn into it.
    virtual bool hasContent() const { return false; }
    virtual void unassignImage() {}
    virtual bool loadContent(const tString& /*path*/) { return false; }
    virtual bool saveContent(const tString& /*path*/) const { return false; }
    virtual void printFbContentToFile(const tString& /*path*/) const {}
    virtual bool printFbContentToImage(tImage* /*image*/) const { return false; }
    virtual bool assign(tImage* /*image*/, const epdc_framebuffer* /*source*/, bool /*invert*/, int /*left*/,
                        int /*top*/, int /*width*/, int /*height*/, bool /*alpha*/) {
        return false;
    }
    // target becomes width x height with the pixels from (left, top).
    virtual bool getArea(epdc_framebuffer* target, int left, int top, int width, int height) const;
    virtual bool compareBlob(const tBlob* /*blob*/) const { return false; }
    // -1 invalid arguments, 0 nothing changed, 1 the changed rectangle is in
    // part (top-left corner in *outLeft, *outTop), 2 the whole framebuffer changed.
    virtual int compare(const epdc_framebuffer* /*source*/, int* /*outLeft*/, int* /*outTop*/,
                        epdc_framebuffer* /*part*/, bool /*invert*/) {
        return -1;
    }
    virtual unsigned memoryConsumption() const = 0;

    // Writes the content as a grey PNG (level << 4), rows as stored.
    bool savePng(const tString& path) const;

protected:
    unsigned m_width;
    unsigned m_height;
    int m_type = 0;
    int m_areaLeft = 0;
    int m_areaTop = 0;
    int m_areaWidth;
    int m_areaHeight;
};

class framebuffer_epson : public epdc_framebuffer {
public:
    // Largest side of a framebuffer.
    static constexpr unsigned kMaxSide = 0xFFFF;

    framebuffer_epson(unsigned short width, unsigned short height, bool mirrorVertical);

    // Content bytes of a width x height framebuffer (an odd last pixel takes
    // a whole byte) and of one row.
    static unsigned getFbByteCount(unsigned width, unsigned height);
    static unsigned getFbLineByteCount(unsigned width) { return width >> 1; }

    unsigned getBufferOffset(unsigned x, unsigned y) const override { return (x + y * m_width) / 2; }
    void setSize(unsigned width, unsigned height) override;
    std::unique_ptr<epdc_framebuffer> getNewFrambuffer() const override;
    std::unique_ptr<epdc_framebuffer> copyFrambuffer() const override;
    void getHistogram(unsigned* counts) const override;
    unsigned char getPixel(unsigned x, unsigned y) const override;
    void setPixel(unsigned x, unsigned y, unsigned char level) override;

    // Unchecked access: coordinates must lie inside the framebuffer.  The
    // nibble follows the pixel's index, so that with an odd width the last
    // pixel of a row and the first of the next share a byte without clashing.
    unsigned char getPixelFast(unsigned x, unsigned y) const {
        const unsigned i = x + y * m_width;
        const unsigned char b = m_content.getBuf()[i / 2];
        return (i & 1) ? (b >> 4) : (b & 0x0F);
    }
    void setPixelFast(unsigned x, unsigned y, unsigned char level) {
        const unsigned i = x + y * m_width;
        unsigned char& b = m_content.getBuf()[i / 2];
        b = (i & 1) ? static_cast<unsigned char>((b & 0x0F) | (level << 4))
                    : static_cast<unsigned char>((b & 0xF0) | (level & 0x0F));
    }
    unsigned char getPixelByteFast(unsigned x, unsigned y) const { return m_content.getBuf()[getBufferOffset(x, y)]; }
    void setPixelByteFast(unsigned x, unsigned y, unsigned char value) {
        m_content.getBuf()[getBufferOffset(x, y)] = value;
    }

    unsigned char* buf() override { return m_content.getBuf(); }
    const unsigned char* buf() const override { return m_content.getBuf(); }
    unsigned fbByteCount() const override { return static_cast<unsigned>(m_content.size()); }
    tBlob* getFb() override { return &m_content; }
    bool valid() const override { return m_isValid; }
    // Never-filled content does not become valid.
    void setValid(bool v) override { m_isValid = v && !m_content.empty() && m_hasContent; }
    bool hasContent() const override { return m_hasContent; }
    void unassignImage() override { m_isValid = false; }
    bool mirrorVertical() const { return m_mirrorVertical; }

    // Every level v becomes 15 - v.
    void invertFb();
    // True when fb has content and (x, y) lies inside it; logs otherwise.
    bool preCheckBoundaries(unsigned x, unsigned y, const epdc_framebuffer* fb) const;

    // The raw content: exactly fbByteCount bytes.  A file of another size is refused.
    bool loadContent(const tString& path) override;
    bool saveContent(const tString& path) const override;
    void printFbContentToFile(const tString& path) const override;
    bool printFbContentToImage(tImage* image) const override;
    bool assign(tImage* image, const epdc_framebuffer* source, bool invert, int left, int top, int width,
                int height, bool alpha) override;
    bool compareBlob(const tBlob* blob) const override;
    int compare(const epdc_framebuffer* source, int* outLeft, int* outTop, epdc_framebuffer* part,
                bool invert) override;
    unsigned memoryConsumption() const override { return fbByteCount() + 4; }

protected:
    framebuffer_epson(unsigned short width, unsigned short height, bool mirrorVertical, const char* tag);
    // Resizes the content to the byte count of the current size (added bytes white).
    void fitContent();
    // Copies content, validity, area and histogram into a fresh framebuffer.
    void copyInto(framebuffer_epson& copy) const;
    // Step 1 and the framebuffer path of assign; true when it handled the call.
    bool assignPrepare();
    bool assignFromFramebuffer(const epdc_framebuffer* source, bool invert, int left, int top, int width,
                               int height);

    const char* m_tag;  // start of every log line
    tBlob m_content;
    bool m_isValid = false;
    bool m_mirrorVertical;
    bool m_hasContent = false;
};

class framebuffer_epson_cfa : public framebuffer_epson {
public:
    // Sub-pixels of a colour pixel, in the order getCoordinates reports them.
    enum { SUB_RED = 0, SUB_GREEN = 1, SUB_BLUE = 2, SUB_WHITE = 3 };

    framebuffer_epson_cfa(unsigned short width, unsigned short height, bool mirrorVertical);

    unsigned px_height() const override { return m_height / 2; }
    unsigned px_width() const override { return m_width / 2; }
    std::unique_ptr<epdc_framebuffer> getNewFrambuffer() const override;
    std::unique_ptr<epdc_framebuffer> copyFrambuffer() const override;
    // Positions and sizes in colour pixels; the stored area in framebuffer pixels.
    bool assign(tImage* image, const epdc_framebuffer* source, bool invert, int left, int top, int width,
                int height, bool alpha) override;
    bool printFbContentToImage(tImage* image) const override;

    // Framebuffer positions of the four sub-pixels of colour pixel (x, y)
    // (inside px_width x px_height), as {x, y} in the SUB_ order.
    void getCoordinates(unsigned x, unsigned y, unsigned pos[4][2]) const;
    // Writes one colour pixel from a 0xAARRGGBB value.
    void setColourPixel(unsigned x, unsigned y, unsigned argb, bool invert, bool alpha);
};

// Copies length bytes from source to target (complemented with invert),
// writing only bytes that differ; *first and *last receive the indexes of
// the first and last differing byte, -1 when none differ.
void lineCpyCmp(unsigned char* target, const unsigned char* source, unsigned length, int* first, int* last,
                bool invert);
