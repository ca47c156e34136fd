#pragma once
// The format steps a text's content goes through, in document order.
#include "kt/tString.h"

// Applies one step ("strAfter", "strBefore", "append", "strBeforeLastChar",
// "hourAndMinuteToDelay", "replace"); other types leave the content.
tString layoutApplyFormat(const tString& type, const tString& param, const tString& replaceWith,
                          const tString& content);

// Whole minutes (truncated toward zero) from now until today's hh:mm given in
// content; negative for a time earlier today, no wrap past midnight.
tString layoutMinutesUntil(const tString& content);
