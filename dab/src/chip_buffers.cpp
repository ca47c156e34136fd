/*
 * Definitions of the shared command and reply buffers declared in chip_buffers.h.
 */
#include "chip_buffers.h"

uint8_t cmd_arg[kCmdBufferSize];
uint8_t reply_buffer[kReplyBufferSize];
