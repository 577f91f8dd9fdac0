/*
 * Checks the daily log files: which old ones are deleted for a given date, and the exact text and
 * encoding of a written log. File names carry the date, and the deletion test uses files with one
 * byte of content, so it rests on the names alone.
 */
#include <fstream>
#include <iterator>

#include "arcade/net/cp932.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"

namespace {

// Builds a local time in the middle of the day, well away from a date change. With tm_isdst at -1
// mktime works out daylight saving itself.
std::time_t localNoon(int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(FrontEndTest, OldDayFilesGoAMonthBack) {
    const char* files[] = {"log20110131.csv", "log20110228.csv", "log20110301.csv", "log20110331.csv",
                           "log2011.csv", "logbook.txt", "log20110105.csv"};
    for (const char* f : files) touch(data + "/" + f);
    // The cut-off is compared as a date number: 20110228 is below 20110231 and goes, 20110301 is
    // above it and stays. Names without a full date are left alone.
    DeleteOldLogs(localNoon(2011, 3, 31));   // cut-off 31 February: all of February goes
    for (const char* f : files) {
        const bool gone = !std::filesystem::exists(data + "/" + f);
        const std::string n = f;
        const bool expectGone = n == "log20110131.csv" || n == "log20110228.csv" || n == "log20110105.csv";
        EXPECT_EQ(gone, expectGone) << n;
    }
    touch(data + "/log20110105.csv");
    // A month before 4 February is 4 January, so the file of the 5th stays. A day later the
    // cut-off is the 5th itself, and that day is deleted too.
    DeleteOldLogs(localNoon(2011, 2, 4));
    EXPECT_TRUE(std::filesystem::exists(data + "/log20110105.csv"));
    DeleteOldLogs(localNoon(2011, 2, 5));
    EXPECT_FALSE(std::filesystem::exists(data + "/log20110105.csv"));
}

TEST_F(FrontEndTest, LogLinesAreShiftJisWithUtcStamps) {
    const std::time_t t = 1300000000;   // 2011/03/13 07:06:40 UTC
    // A fixed clock gives every line the same stamp.
    LogSystem::SetClock([t] { return t; });
    std::string name;
    {
        // The inner scope ends the log, which writes the END line and finishes the file before it
        // is read.
        LogSystem log(t);
        name = log.FileName();
        ASSERT_TRUE(log.IsOpen());
        log.WriteInsertCoin();
        log.WriteGameStart(1, 2, 0);
        log.WriteStageStart();
    }
    LogSystem::SetClock(nullptr);
    std::string utf8;
    ASSERT_TRUE(orbsys::Cp932ToUtf8(slurp(name), utf8));
    EXPECT_EQ(utf8,
              "\n\n★,,BOOT,,,,2011/03/13,07:06:40,\n"
              ",●,INSERT COIN,,,,2011/03/13,07:06:40,\n"
              "\n,,GAME START,1,2,0,2011/03/13,07:06:40,モード・難易度・操作タイプ\n"
              ",,STAGE START,-1,,,2011/03/13,07:06:40,ステージ\n"
              "★,,END,,,,2011/03/13,07:06:40,\n");
    EXPECT_NE(slurp(name), utf8) << "stored in Shift-JIS, not UTF-8";
    std::string again;
    EXPECT_EQ(MakeLogFileName(t, again), 0);
    EXPECT_EQ(again, name);
}
