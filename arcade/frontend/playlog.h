// The play log: one comma-separated line per event in a day file on the data
// drive ("d:/logYYYYMMDD.csv"), in Shift-JIS, with UTC time stamps.
#pragma once
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

class LogSystem {
public:
    // Deletes day files a month old or more, opens the day file (append) and
    // writes the BOOT line. `now` stands in for the clock in tests.
    LogSystem();
    explicit LogSystem(std::time_t now);
    // Writes the END line and closes the file.
    ~LogSystem();
    LogSystem(const LogSystem&) = delete;
    LogSystem& operator=(const LogSystem&) = delete;

    // "%04d/%02d/%02d,%02d:%02d:%02d" of the current UTC time.
    std::string GetTimeStamp() const;

    void WriteBoot();
    void WriteEnd();
    void WriteInsertCoin();
    void WriteGameStart(int mode, int difficulty, int controlType);
    void WriteStageStart(int stage = -1);
    void WriteStageClear(int stage = -1);
    void WriteBossStart();
    void WriteBossClear();
    void WriteGameContinue();
    void WriteGameOver();
    void WritePlayDemo();
    // The cabinet I/O failed, and came back.
    void WriteIOError();
    void WriteIOReady();

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& FileName() const { return fileName_; }

    // Clock used for time stamps (tests); null restores the real one.
    static void SetClock(std::function<std::time_t()> clock);

private:
    void open(std::time_t now);
    // Writes one line made from a UTF-8 format with the time stamp in it.
    void writeLine(const char* utf8Format, ...);

    std::FILE* file_ = nullptr;
    std::string fileName_;
    mutable std::mutex lock_;
};

// The play log (null before start-up and after shutdown).
LogSystem*& GetLogSystem();

// Day file name of the local date of `now` ("d:/" mapped to the data folder):
// 0 when it exists, 1 when it is new, -1 when no usable name was found.
int MakeLogFileName(std::time_t now, std::string& out);

// Removes "log" + eight-digit day files dated a month before `now` or earlier.
void DeleteOldLogs(std::time_t now);
