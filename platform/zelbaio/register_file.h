// The I/O board as a register file. The owner of the file keeps the board's
// behaviour: status words that an acknowledging write clears, coin counters
// that add the (negative) value written to them, input words set from outside
// and output words the game writes.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zelbaio {

enum : uint32_t {
    REG_VERSION = 0x400,
    REG_STATUS0 = 0x4000,
    REG_STATUS1 = 0x4004,
    REG_OUTPUT0 = 0x4100,  // board 1: +0x80
    REG_INPUT0 = 0x4120,   // board 1: +0x80
    REG_COIN0 = 0x4140,    // board 1: +0x80; slot 1: +4
};

class RegisterFile {
public:
    RegisterFile();

    // Driver side. False when the access fails (see failAccess).
    bool read(uint32_t reg, uint32_t& value);
    bool write(uint32_t reg, uint32_t value);
    // A driver opened the board: each present board reports its status anew,
    // so that an opener after an earlier one (which acknowledged the last
    // report) sees the boards as they are.
    void opened();

    // Board side.
    // A board that comes up (or changes its line state) reports a new status:
    // present: bits 0-7 nonzero; flags go to bits 8-15.
    void setBoardStatus(int board, bool present, uint8_t flags = 0);
    void setInputWord(int board, int word, uint32_t value);
    // As setInputWord, but a bit that comes on stays on until the driver has
    // read the word once: a switch pressed and released between two reads
    // is seen by the next one.
    void latchInputWord(int board, int word, uint32_t value);
    uint32_t inputWord(int board, int word) const;
    void setInputBits(int board, uint32_t bits, bool on);
    uint32_t outputWord(int board, int word) const;
    void addCoins(int board, int slot, int count);
    int coinCount(int board, int slot) const;
    void setCoinCondition(int board, int slot, bool fault);
    // Sets a raw register value as the board would show it.
    void poke(uint32_t reg, uint32_t value);
    // Every register access fails while set.
    void failAccess(bool on);

    // Writes seen from the driver side, in order.
    std::vector<std::pair<uint32_t, uint32_t>> writes() const;
    void clearWrites();

private:
    static uint32_t coinReg(int board, int slot) { return REG_COIN0 + uint32_t(board) * 0x80 + uint32_t(slot) * 4; }
    mutable std::mutex mutex_;
    std::map<uint32_t, uint32_t> regs_;
    std::map<uint32_t, int64_t> coins_;
    std::map<uint32_t, bool> coinFault_;
    std::map<uint32_t, uint32_t> liveInput_, unreadInput_;  // latched words: the switches, bits not read yet
    bool fail_ = false;
    std::vector<std::pair<uint32_t, uint32_t>> writes_;
};

}  // namespace zelbaio
