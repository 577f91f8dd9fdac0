// The attract demo's command list "resource/arcade/demo/demo00.dat": the
// magic "KVRWQZLA", 24 bytes not read, then {int32 command, int32 value}
// records from offset 32, ended by command -1 or the end of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DemoCommand {
    int32_t command = -1;
    int32_t value = 0;
};

constexpr char kDemoDataFile[] = "resource/arcade/demo/demo00.dat";

// Keeps the bytes when they start with the magic, else nothing.
void SetDemoData(const uint8_t* data, size_t size);
// Reads the file whole through the file manager (a missing file or a wrong
// magic keep nothing); FreeDemoData drops it.
void LoadDemoData();
void FreeDemoData();
// The record at 32 + 8 x index when it lies inside the data, else {-1, 0}.
DemoCommand GetDemoCommand(int index);
// The data held (empty when none).
const std::vector<uint8_t>& DemoData();
