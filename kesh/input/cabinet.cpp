/*
 * Puts the cabinet I/O link behind free functions for the operator menu. All but the Escape query
 * go through the one link object. The switch tests read its I/O object afresh on each call, and a
 * missing object counts as not pressed.
 */
#include "kesh/input/cabinet.h"

#include "arcade/io/desktop_cabinet.h"
#include "arcade/io/orb_io.h"

namespace {
bool ready(IOrbIO* io) { return io && io->GetStatus() == 1; }
}  // namespace

bool OpenCabinetIO() { return GetCabinetIOLink().Open(true); }

void PollCabinetIO() { GetCabinetIOLink().Poll(); }

bool CloseCabinetIO() { return GetCabinetIOLink().Close(); }

bool TestTestSwitch() {
  IOrbIO* io = GetCabinetIOLink().io;
  if (!ready(io)) return false;
  uint8_t record[16];
  if (io->GetSwitchState(0, record) != 0) return false;
  return record[0] & 0x80;
}

bool TestSwitchBit14(int word) {
  IOrbIO* io = GetCabinetIOLink().io;
  return ready(io) && (io->GetButtonWord(word) & 0x4000);
}

bool TestPlayerSwitch(int word, int bit) {
  IOrbIO* io = GetCabinetIOLink().io;
  return ready(io) && word >= 1 && ((io->GetButtonWord(word - 1) >> bit) & 1);
}

bool CabinetIOReady() { return ready(GetCabinetIOLink().io); }

bool CabinetTestSwitchSeen() {
  // Leaves out the ready() test on purpose: only the result of the read decides, so the switch
  // also shows while the status is not 1.
  IOrbIO* io = GetCabinetIOLink().io;
  uint8_t record[16];
  return io && io->GetSwitchState(0, record) == 0 && (record[0] & 0x80);
}

bool DeskEscapePressed() {
  DesktopCabinet* desk = DesktopCabinet::Instance();
  return desk && desk->TakeEscapePress();
}

bool KeshTestCabinetSwitch(uint8_t code) {
  if (code == 2) return TestTestSwitch();
  if (code == 46) return TestSwitchBit14(0);
  // Code 70 gives word 2 and bit 6, read as bit 6 of button word 1.
  if (code >= 32 && code <= 127) return TestPlayerSwitch(code / 32, code % 32);
  return false;
}
