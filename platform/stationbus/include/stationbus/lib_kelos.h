#pragma once
// Stand-in for the station-bus library libstationbus: the sign as a slave
// on the KELOS bus of a station controller.  The program hands it its line
// (send, receive) and its bus address, registers one handler per request
// and polls it; the library reads one frame per poll, answers the requests
// addressed to the sign and remembers when the master last spoke.
//
// Frames (our own wire format, FORMAT.md beside this folder): the bus
// address, a command letter and its arguments, numbers big-endian.
#include <cstdint>

struct tKelosLib;

// Longest frame on the bus; receive gets a buffer of this size.
constexpr unsigned kKelosFrameMax = 255;

// The line: receive fills the buffer with the next frame and returns its
// length (0: nothing arrived), send puts a frame on the bus and returns the
// bytes sent.
using tKelosSend = uint16_t (*)(const uint8_t* buffer, uint16_t length);
using tKelosReceive = uint8_t (*)(uint8_t* buffer);
using tKelosGetAddress = uint8_t (*)();

using tKelosOnStateRequest = void (*)();
using tKelosOnShowGraphic = void (*)(uint16_t number);
using tKelosOnSetNewAddress = void (*)(uint8_t address);
using tKelosOnGetHumidity = uint8_t (*)();
// Copies at most length characters into buffer; the number copied.
using tKelosOnGetGraphicChecksum = uint16_t (*)(char* buffer, uint16_t length, uint16_t number);
using tKelosOnSetDateTime = uint8_t (*)(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                        uint8_t second, const char* source);
using tKelosOnInitFileDownload = bool (*)(const char* name, uint16_t number);
using tKelosOnFileDownload = bool (*)(const uint8_t* content, uint16_t size, uint16_t number, bool last,
                                      uint16_t block);
using tKelosOnGetTemperatures = void (*)(double* display1, double* display2, short* caseTemperature);
using tKelosOnBypassData = void (*)(const uint8_t* buffer, uint16_t length);

// Null when a line function is missing.  The caller ends it with
// lib_kelos_exit.
tKelosLib* lib_kelos_init(tKelosSend send, tKelosReceive receive, tKelosGetAddress getAddress,
                          const char* applicationVersion);
void lib_kelos_exit(tKelosLib* handle);

void lib_kelos_registerOnStateRequest(tKelosLib* handle, tKelosOnStateRequest handler);
void lib_kelos_registerOnShowGrphic(tKelosLib* handle, tKelosOnShowGraphic handler);
void lib_kelos_registerOnSetNewKelosAddress(tKelosLib* handle, tKelosOnSetNewAddress handler);
void lib_kelos_registerOnGetHumidity(tKelosLib* handle, tKelosOnGetHumidity handler);
void lib_kelos_registerOnGetGraphicChecksum(tKelosLib* handle, tKelosOnGetGraphicChecksum handler);
void lib_kelos_registerOnSetDateTime(tKelosLib* handle, tKelosOnSetDateTime handler);
void lib_kelos_registerOnInitFileDownload(tKelosLib* handle, tKelosOnInitFileDownload handler);
void lib_kelos_registerOnFileDownload(tKelosLib* handle, tKelosOnFileDownload handler);
void lib_kelos_registerOnGetTemeratures(tKelosLib* handle, tKelosOnGetTemperatures handler);
void lib_kelos_registerOnBypassKelosData(tKelosLib* handle, tKelosOnBypassData handler);

// Reads and answers at most one frame; now is the caller's time in ms.
void lib_kelos_poll(tKelosLib* handle, int64_t now);
// The now of the poll that last read a frame of the master; 0 before any.
int64_t lib_kelos_lastContact(const tKelosLib* handle);

// The frame decoder of lib_kelos_poll, for the fuzz target: handles one
// frame as if it had arrived.
void lib_kelos_handleFrame(tKelosLib* handle, const uint8_t* frame, unsigned length, int64_t now);
