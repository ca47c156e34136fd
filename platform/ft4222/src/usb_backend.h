#pragma once
#include "ft4222_backend.h"

namespace ft4222 {
// The backend for real hardware (see usb_backend.cpp).
Backend& usbBackend();
}
