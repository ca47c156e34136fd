#pragma once
// Wire-level helpers shared by the command layer's files.
#include "s1d135xx.h"

void s1d135xx_set_cs(s1d135xx_ctx* ctx, int level);
void s1d135xx_set_hdc(s1d135xx_ctx* ctx, int level);
// One word, most significant byte first.
void s1d135xx_send_word(s1d135xx_ctx* ctx, uint16_t word);
uint16_t s1d135xx_read_word(s1d135xx_ctx* ctx);
// Command word with the data/command line low, then back to data.
void s1d135xx_send_cmd_word(s1d135xx_ctx* ctx, uint16_t opcode);
// A data stream: the words are exchanged in place, then written (board SPI
// in pieces of the configured buffer size, bridges in one call).
void s1d135xx_send_stream(s1d135xx_ctx* ctx, uint16_t* words, size_t count);
// Chip select 0, write-register command and the host memory port: the start
// of a framed data write.
void s1d135xx_begin_data(s1d135xx_ctx* ctx);
// Sends the bytes (length / 2 words) as data streams through a scratch
// buffer; false when no scratch could be had.
bool s1d135xx_send_memory(s1d135xx_ctx* ctx, const uint8_t* data, size_t length);
// Waits for idle naming step; on time-out adds the wait's code and returns own.
int s1d135xx_wait_or(s1d135xx_ctx* ctx, int step, int own);
