/*
 * Models an I/O board as numbered registers held in maps under one mutex. The driver side reads
 * and writes by register number; the board side sets status, inputs and coins by board, word or
 * slot. Coin counts are kept apart as signed numbers and turned into register form when read. A
 * read can change state too, because it releases latched input bits.
 */
#include "platform/zelbaio/register_file.h"

namespace zelbaio {

namespace {
bool isStatus(uint32_t reg) { return reg == REG_STATUS0 || reg == REG_STATUS1; }
// Four words for each board: 0x4120 to 0x412F and 0x41A0 to 0x41AF.
bool isInput(uint32_t reg) {
    return (reg >= REG_INPUT0 && reg < REG_INPUT0 + 16) ||
           (reg >= REG_INPUT0 + 0x80 && reg < REG_INPUT0 + 0x90);
}
bool isCoin(uint32_t reg) {
    return reg == REG_COIN0 || reg == REG_COIN0 + 4 || reg == REG_COIN0 + 0x80 ||
           reg == REG_COIN0 + 0x84;
}
}  // namespace

RegisterFile::RegisterFile() { regs_[REG_VERSION] = 0x00010000; }

bool RegisterFile::read(uint32_t reg, uint32_t& value) {
    std::lock_guard<std::mutex> g(mutex_);
    if (fail_) return false;
    if (isCoin(reg)) {
        int64_t c = coins_[reg];
        // The count is limited to 31 bits because bit 31 carries the fault: five coins with a
        // fault read as 0x80000005.
        uint32_t v = c > 0x7FFFFFFF ? 0x7FFFFFFFu : uint32_t(c < 0 ? 0 : c);
        if (coinFault_[reg]) v |= 0x80000000u;
        value = v;
        return true;
    }
    auto it = regs_.find(reg);
    value = it == regs_.end() ? 0 : it->second;
    auto unread = unreadInput_.find(reg);
    // The value returned already holds the latched bits, so the register can now fall back to the
    // present state of the switches.
    if (unread != unreadInput_.end() && unread->second) {
        unread->second = 0;
        regs_[reg] = liveInput_[reg];
    }
    return true;
}

bool RegisterFile::write(uint32_t reg, uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    if (fail_) return false;
    // Logged before the register is looked at, so writes that change nothing, such as those to
    // input words, are listed as well. Writes refused by fail_ are not.
    writes_.emplace_back(reg, value);
    if (isStatus(reg)) {
        // Acknowledge: the new-status count is cleared, the line state stays.
        regs_[reg] &= 0x0000FFFFu;
    } else if (isCoin(reg)) {
        // The value is taken as signed: writing 0xFFFFFFFF removes one coin. Removing more than
        // there are leaves 0.
        int64_t c = coins_[reg] + int64_t(int32_t(value));
        coins_[reg] = c < 0 ? 0 : c;
    } else if (!isInput(reg) && reg != REG_VERSION) {
        regs_[reg] = value;
    }
    return true;
}

void RegisterFile::opened() {
    std::lock_guard<std::mutex> g(mutex_);
    for (uint32_t reg : {uint32_t(REG_STATUS0), uint32_t(REG_STATUS1)}) {
        uint32_t& v = regs_[reg];
        // Only a present board whose count is below 3 is raised: 0x00000001 becomes 0x00030001.
        // The flags stay.
        if ((v & 0xFF) && ((v >> 16) & 0xFF) < 3) v = (v & 0x0000FFFFu) | (3u << 16);
    }
}

void RegisterFile::setBoardStatus(int board, bool present, uint8_t flags) {
    std::lock_guard<std::mutex> g(mutex_);
    uint32_t reg = board ? REG_STATUS1 : REG_STATUS0;
    uint32_t count = ((regs_[reg] >> 16) & 0xFF);
    // The count goes from 0 straight to 3, then up by one for each report, and stays at 255 so
    // that it cannot spill out of its eight bits.
    count = count < 3 ? 3 : (count < 0xFF ? count + 1 : 0xFF);
    regs_[reg] = (count << 16) | (uint32_t(flags) << 8) | (present ? 0x01u : 0x00u);
}

void RegisterFile::setInputWord(int board, int word, uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    const uint32_t reg = REG_INPUT0 + uint32_t(board) * 0x80 + uint32_t(word) * 4;
    regs_[reg] = value;
    // Forgets the latch state; otherwise the next read could put an older latched value back over
    // this one.
    liveInput_.erase(reg);
    unreadInput_.erase(reg);
}

void RegisterFile::latchInputWord(int board, int word, uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    const uint32_t reg = REG_INPUT0 + uint32_t(board) * 0x80 + uint32_t(word) * 4;
    uint32_t& unread = unreadInput_[reg];
    // Only bits that were off in the last latched state are added. Example: latching 1 and then 0
    // leaves the register at 1; the next read returns 1 and the one after it 0. A switch held down
    // is not marked again.
    unread |= value & ~liveInput_[reg];
    liveInput_[reg] = value;
    regs_[reg] = value | unread;
}

uint32_t RegisterFile::inputWord(int board, int word) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = regs_.find(REG_INPUT0 + uint32_t(board) * 0x80 + uint32_t(word) * 4);
    return it == regs_.end() ? 0 : it->second;
}

void RegisterFile::setInputBits(int board, uint32_t bits, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    uint32_t& v = regs_[REG_INPUT0 + uint32_t(board) * 0x80];
    v = on ? (v | bits) : (v & ~bits);
}

uint32_t RegisterFile::outputWord(int board, int word) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = regs_.find(REG_OUTPUT0 + uint32_t(board) * 0x80 + uint32_t(word) * 4);
    return it == regs_.end() ? 0 : it->second;
}

void RegisterFile::addCoins(int board, int slot, int count) {
    std::lock_guard<std::mutex> g(mutex_);
    uint32_t reg = coinReg(board, slot);
    int64_t c = coins_[reg] + count;
    coins_[reg] = c < 0 ? 0 : c;
}

int RegisterFile::coinCount(int board, int slot) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = coins_.find(coinReg(board, slot));
    return it == coins_.end() ? 0 : int(it->second);
}

void RegisterFile::setCoinCondition(int board, int slot, bool fault) {
    std::lock_guard<std::mutex> g(mutex_);
    coinFault_[coinReg(board, slot)] = fault;
}

void RegisterFile::poke(uint32_t reg, uint32_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    // The reverse of the form that read builds: 0x80000005 sets the fault and five coins. Other
    // registers take the value as it is, without acknowledging or logging.
    if (isCoin(reg)) {
        coinFault_[reg] = (value & 0x80000000u) != 0;
        coins_[reg] = int64_t(value & 0x7FFFFFFFu);
        return;
    }
    regs_[reg] = value;
}

void RegisterFile::failAccess(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    // Tested by read and write alone; opened and the board-side calls go on working.
    fail_ = on;
}

std::vector<std::pair<uint32_t, uint32_t>> RegisterFile::writes() const {
    std::lock_guard<std::mutex> g(mutex_);
    return writes_;
}

void RegisterFile::clearWrites() {
    std::lock_guard<std::mutex> g(mutex_);
    writes_.clear();
}

}  // namespace zelbaio
