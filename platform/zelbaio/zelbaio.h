// Cabinet I/O driver library: open the board, close it, read and write its
// 32-bit registers. Every call returns 0 on success and leaves the driver's
// error value in the last argument. The board is a register file: one
// installed in this process, or one that an owner process serves in shared
// memory (setting STRIVALON_ZELBAIO=shm:<name>).
#pragma once
#include <cstdint>
#include <string>

namespace zelbaio {

class RegisterFile;

constexpr uint32_t kDeviceId = 0x01000000;

enum : uint32_t {
    ERR_NONE = 0,
    ERR_NO_DEVICE = 1,   // no register file to talk to
    ERR_BAD_DEVICE = 2,  // unknown device identifier
    ERR_BAD_HANDLE = 3,
    ERR_ACCESS = 4,      // the register access failed
};

int Open(uint32_t device, uintptr_t* handle, uint32_t* error);
int Close(uintptr_t handle, uint32_t* error);
int ReadRegister(uintptr_t handle, uint32_t reg, uint32_t* value, uint32_t* error);
int WriteRegister(uintptr_t handle, uint32_t reg, uint32_t value, uint32_t* error);

// The register file of this process (null: none). Open handles stay bound to
// the file they were opened on until closed; the file must outlive them.
void InstallRegisterFile(RegisterFile* file);
RegisterFile* InstalledRegisterFile();

// True when the setting names a shared-memory register file.
bool SharedBoardConfigured();

// Default name of the shared register file of this user.
std::string DefaultSharedName();

}  // namespace zelbaio
