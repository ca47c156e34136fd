// One display per process: the callbacks and settings of lib_lcd_init,
// guarded by one lock, held while a row is drawn.
#include "textpanel.h"

#include <cstring>
#include <mutex>
#include <string>

#include "font5x7.h"

namespace {

// The single display's state. Each entry point holds m for its whole call, callbacks included, and
// does nothing while inited is false.
struct Panel {
    std::mutex m;
    bool inited = false;
    lcd_fb_cb display = nullptr;
    lcd_out_cb output = nullptr;
    void* work = nullptr;
    unsigned char address = 0;
    unsigned char scrollSpeed = 30;
    std::string defaultText;
};

Panel& panel() {
    static Panel p;
    return p;
}

// Each glyph advances 6 dots, and the last one drops its trailing gap: "12" is 2*6-1 = 11 dots
// wide, and an empty string is 0.
int textWidth(const std::string& text) { return int(text.size()) * textpanel::kAdvance - (text.empty() ? 0 : 1); }

// Draws text with its left edge at x, cut at the column limit.
void drawText(Panel& p, const std::string& text, int x, int top, int limit) {
    for (char c : text) {
        // A glyph that would cross limit ends the text, so no glyph is drawn in part: with limit
        // 20 and x 18, none of its 5 columns are drawn.
        if (x + textpanel::kGlyphWidth > limit) return;
        const textpanel::Glyph& g = textpanel::glyphOf(c);
        for (int row = 0; row < textpanel::kGlyphHeight; ++row)
            for (int col = 0; col < textpanel::kGlyphWidth; ++col)
                if (g.rows[row][col] == '#') p.display(LCD_FB_SET_DOT, x + col, top + row, 1, p.work);
        x += textpanel::kAdvance;
    }
}

// The glyphs sit in the middle rows; a display lower than the font shows
// their top rows.
int topRow(int height) { return height > textpanel::kGlyphHeight ? (height - textpanel::kGlyphHeight) / 2 : 0; }

int drawRow(Panel& p, const std::string& line, const std::string& destination, const std::string& time, int width,
            int height) {
    // Refused before the clear, so a bad size leaves the image as it was.
    if (width <= 0 || height <= 0) return -2;
    const int top = topRow(height);
    p.display(LCD_FB_CLEAR, 0, 0, 0, p.work);
    int left = 0;
    if (!line.empty()) {
        drawText(p, line, 0, top, width);
        // The destination starts one blank glyph cell after the line: "12", 11 dots wide, puts it
        // at 17.
        left = textWidth(line) + textpanel::kAdvance;
    }
    int right = width;
    if (!time.empty()) {
        const int start = width - textWidth(time);
        // When the time would overlap the line, it is not drawn, and the destination gets the room
        // up to width.
        if (start >= left) {
            drawText(p, time, start, top, width);
            // With width 120 and the time "5", the time starts at 115 and right = 115-6+1 = 110.
            // The destination's last glyph then ends by column 109, five blank columns before the
            // time.
            right = start - textpanel::kAdvance + 1;
        }
    }
    drawText(p, destination, left, top, right);
    p.display(LCD_FB_FLUSH, 0, 0, 0, p.work);
    return 0;
}

// The callback's answer is used as it is, so a display answering 0 for its width or height makes
// drawRow return -2.
int dimension(Panel& p, int op) { return p.display(op, 0, 0, 0, p.work); }

} // namespace

extern "C" {

int lib_lcd_init(lcd_fb_cb display, lcd_out_cb output, unsigned char busAddress, void* work) {
    Panel& p = panel();
    std::lock_guard<std::mutex> l(p.m);
    // A second init before exit is refused and keeps the first callbacks.
    if (!display || !output || p.inited) return -1;
    p.display = display;
    p.output = output;
    p.work = work;
    p.address = busAddress;
    p.inited = true;
    // Called under the lock once the state is set; its answer is not checked.
    p.output(LCD_OUT_START_UP, nullptr, 0, p.work);
    return 0;
}

int lib_lcd_exit(void) {
    Panel& p = panel();
    std::lock_guard<std::mutex> l(p.m);
    if (!p.inited) return -1;
    p.output(LCD_OUT_SHUT_DOWN, nullptr, 0, p.work);
    p.inited = false;
    p.display = nullptr;
    p.output = nullptr;
    p.work = nullptr;
    // The default text is dropped with the callbacks, while the bus address and scroll speed keep
    // their values until the next init or set call.
    p.defaultText.clear();
    return 0;
}

int lib_lcd_set_default_text(const char* text) {
    Panel& p = panel();
    std::lock_guard<std::mutex> l(p.m);
    if (!p.inited || !text || !*text) return -1;
    p.defaultText = text;
    // The default text goes in the destination slot, with no line or time, at the size the display
    // reports.
    return drawRow(p, std::string(), p.defaultText, std::string(), dimension(p, LCD_FB_WIDTH),
                   dimension(p, LCD_FB_HEIGHT));
}

int lib_lcd_set_scroll_speed(unsigned char speed) {
    Panel& p = panel();
    std::lock_guard<std::mutex> l(p.m);
    if (!p.inited) return -1;
    p.scrollSpeed = speed;
    return 0;
}

int lcd_lib_write_row(const char* line, const char* destination, const char* time, int width, int height) {
    Panel& p = panel();
    std::lock_guard<std::mutex> l(p.m);
    if (!p.inited) return -1;
    // Null strings become empty ones, so a missing line or time just leaves its side blank.
    return drawRow(p, line ? line : "", destination ? destination : "", time ? time : "", width, height);
}

} // extern "C"
