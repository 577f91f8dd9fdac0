/*
 * Checks file handles against a 12-byte file: opening, one read, closing and the manager's own
 * lifetime. A handle accepts a single request and keeps the file from others until it is let go,
 * so each further request needs a new handle.
 */
#include <fcntl.h>
#include <sys/file.h>

#include <fstream>

#include "arcade/frontend/file_manager.h"
#include "tests/arcade/frontend/bookkeeping/fixture.h"

TEST_F(FrontEndTest, FileHandlesReadWholeOnceAndRefuseSecondRequests) {
    const std::string path = dir + "/demo.dat";
    std::ofstream(path, std::ios::binary) << "KVRWQZLA1234";
    CmnFileMngr* mngr = CmnFileMngr::Create();
    ASSERT_EQ(CmnFileMngrBase::GetInstance(), mngr);
    EXPECT_EQ(mngr->Open(nullptr), nullptr);
    EXPECT_EQ(mngr->Open((dir + "/missing").c_str()), nullptr);
    EXPECT_TRUE(mngr->Exists(path.c_str()));

    CmnFileHandleBase* h = mngr->Open(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->Wait(true)) << "no request yet";
    EXPECT_EQ(h->GetSize(), 12u);
    char buf[8] = {};
    EXPECT_TRUE(h->Read(buf, 8, 0));
    EXPECT_EQ(std::string(buf, 8), "KVRWQZLA");
    EXPECT_FALSE(h->Wait(true)) << "finished";
    // The range 8 to 12 lies inside the file, so the refusal is due to the earlier read.
    EXPECT_FALSE(h->Read(buf, 4, 8)) << "one request a handle";
    EXPECT_FALSE(mngr->Exists(path.c_str())) << "held without sharing";
    h->Close();
    h->Release();
    EXPECT_TRUE(mngr->Exists(path.c_str()));

    h = mngr->Open(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->Write("x", 1, 0)) << "opened for reading";
    h->Release();
    // Releasing the manager also clears the instance pointer.
    mngr->Release();
    EXPECT_EQ(CmnFileMngrBase::GetInstance(), nullptr);
}
