#pragma once
// Our stand-in for the text-LCD library of the line display: it lays out a
// departure row (line, destination, time) in a 5 x 7 dot font and draws it
// dot by dot through the display callback of its user; bus traffic of the
// station bus goes through the output callback.  One display per process.
// Every function answers 0 on success, a negative number on failure.
#ifdef __cplusplus
extern "C" {
#endif

// What the display callback is asked: clear the image, set one dot (x, y,
// on), tell the height or the width (the answer), show the image.
enum lcd_fb_op { LCD_FB_CLEAR = 0, LCD_FB_SET_DOT = 1, LCD_FB_HEIGHT = 2, LCD_FB_WIDTH = 3, LCD_FB_FLUSH = 4 };
typedef int (*lcd_fb_cb)(int op, int x, int y, int on, void* work);

// What the output callback is told: start-up and shut-down of the library,
// bytes to send on the bus, bytes wanted from the bus (answer: how many were
// given), a new bus address (data[0]).
enum lcd_out_op { LCD_OUT_START_UP = 0, LCD_OUT_SHUT_DOWN = 1, LCD_OUT_SEND = 2, LCD_OUT_RECEIVE = 3, LCD_OUT_ADDRESS = 4 };
typedef int (*lcd_out_cb)(int op, unsigned char* data, int length, void* work);

int lib_lcd_init(lcd_fb_cb display, lcd_out_cb output, unsigned char busAddress, void* work);
int lib_lcd_exit(void);
// Shown (at once) while no row is written; null or empty is refused.
int lib_lcd_set_default_text(const char* text);
int lib_lcd_set_scroll_speed(unsigned char speed);
// Draws one row: line at the left, time at the right, destination between
// them (cut to the room left); width and height are the display's dots.
int lcd_lib_write_row(const char* line, const char* destination, const char* time, int width, int height);

#ifdef __cplusplus
}
#endif
