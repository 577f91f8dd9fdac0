// The operator menu's glue to the cabinet I/O link: opening, the per-frame
// poll and the switch tests behind cabinet-switch bindings.
#pragma once
#include <cstdint>

#include "arcade/io/cabinet_io_link.h"

// IOrbIO::Open, then the bus time-out 1500; on failure the object is kept
// closed, so the next call tries again.
bool OpenCabinetIO();
// Update, status, then the card-read result step.
void PollCabinetIO();
bool CloseCabinetIO();

// False unless the board is ready (status 1).
bool TestTestSwitch();                   // code 2: bit 7 of player 0's first switch byte
bool TestSwitchBit14(int word);          // code 46: bit 14 of the button word
bool TestPlayerSwitch(int word, int bit);  // code c: word c / 32 - 1, bit c % 32
// The test of a binding's cabinet switch code.
bool KeshTestCabinetSwitch(uint8_t code);

// True while the cabinet I/O is ready (status 1).
bool CabinetIOReady();
// The test switch as the board showed it at the last poll that could read
// the board, ready or not (false when it never could).
bool CabinetTestSwitchSeen();
// At a desk: true once for each press of Escape.
bool DeskEscapePressed();
