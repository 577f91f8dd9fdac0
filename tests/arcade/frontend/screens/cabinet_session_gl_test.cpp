// One credit's road on the desk's cabinet, with the network service and the
// cabinet's platform service simulated beside the game: coin and start, mode
// select, a continue, game over, the name entry and the ranking file it
// leaves; the reports each service received. Pictures: build/tests/screens_
// {modeselect,continue,name_entry,ranking}.png.
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <thread>

#include "arcade/frontend/screens/screen_base.h"
#include "arcade/io/cabinet_service_link.h"
#include "arcade/io/desktop_cabinet.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "game/frame/config/config.h"
#include "sim/cabsim/cab_sim.h"
#include "sim/svcsim/simulator.h"
#include "tests/arcade/frontend/screens/play_flow.h"
#include "tests/support/wait.h"

namespace screenstest {
namespace {

using namespace strivalon;

class CabinetSessionTest : public PlayFlowTest {
protected:
    CabinetSessionTest() {
        desktopCabinet = true;
        networkService = true;
    }
    void startPeers() override {
        ASSERT_TRUE(cabsim::CabSim::seedRegistry(1, 0, 0));
        ASSERT_TRUE(cabinetService.start());
        const std::string socket = dir + "/svc";
        setenv("STRIVALON_SERVICE_SOCKET", socket.c_str(), 1);
        svcsim::Options o;
        o.socketPath = socket;
        o.log = [](const std::string&) {};
        service.reset(new svcsim::Simulator(o));
        ASSERT_EQ(service->Start(), 0);
    }
    void TearDown() override {
        ScreensTest::TearDown();
        // The program's own end: services, then the records; the bus thread
        // reads the cabinet's lines, so the I/O closes before the desk goes.
        ShutdownArcadeServices();
        strivalon::shutDown();
        DesktopCabinet::StopDefault();
        if (service) service->Stop();
        cabinetService.stop();
        cabsim::CabSim::removeObjects();
        unsetenv("STRIVALON_SERVICE_SOCKET");
    }
    // Frames with a little wall time for the bus and coin threads, which run
    // on their own clocks.
    bool waitFor(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A key of the desk, held until the cabinet input shows `bits`, then one
    // more frame, then released. Until the input shows the release only the
    // cabinet I/O runs, so that however slow the bus thread is the screens
    // see the button down for three frames at most (a held button repeats
    // after 30).
    void cabinetKey(SDLKey k, uint32_t bits) {
        ArcadeInput* in = GetArcadeInput();
        pushKey(k, true);
        EXPECT_TRUE(waitFor([in, bits] { return (in->buttons & bits) == bits; }, 1000)) << "key " << k;
        frame();
        pushKey(k, false);
        frame();   // the release reaches the desk
        for (int i = 0; i < 3000 && in->buttons != 0; ++i) {
            PollCabinetIO(*in);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(in->buttons, 0u) << "key " << k;
        frame();
    }
    // A coin from the desk; true once the coin thread has made it a credit.
    bool coin() {
        const int credits = GetCreditState()->GetCredits();
        pushKey(SDLK_5, true);
        const bool counted = waitFor([credits] { return GetCreditState()->GetCredits() == credits + 1; });
        pushKey(SDLK_5, false);
        frame();
        return counted;
    }
    // Requests of the given codes the service received, in order.
    std::vector<uint32_t> requests(const std::vector<uint32_t>& codes) {
        std::vector<uint32_t> out;
        for (const svcsim::Frame& f : service->Frames())
            for (uint32_t c : codes)
                if (f.code == c) out.push_back(c);
        return out;
    }

    cabsim::CabSim cabinetService;
    std::unique_ptr<svcsim::Simulator> service;
};

// Cabinet input bits (ArcadeInput::buttons): up, down, right, start, button 1.
constexpr uint32_t kUp = 0x01, kDown = 0x02, kRight = 0x08, kStart = 0x10, kButton1 = 0x20;

TEST_F(CabinetSessionTest, CoinStartContinueGameOverNameEntryAndReports) {
    ASSERT_NE(DesktopCabinet::Instance(), nullptr);
    ASSERT_TRUE(waitFor([] { return GetArcadeSystem()->cardLoggedIn; }, 3000)) << "the service certifies";
    ASSERT_NE(TitlePanel::current(), nullptr);
    EXPECT_NE(TitlePanel::current()->getBackground(), nullptr);
    OrbsysMessageManager* manager = OrbsysMessageManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->HasCertText()) << "the certification text came";
    SetArcadeMode(true);
    const int sentBefore = static_cast<int>(service->FrameCount());

    // Coin, start: credits 1 -> 0, the cabinet service hears of the play.
    ASSERT_TRUE(coin());
    EXPECT_EQ(GetCreditState()->GetCredits(), 1);
    cabinetKey(SDLK_1, kStart);
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    EXPECT_TRUE(GetArcadeSystem()->playing);
    ASSERT_TRUE(cabinetService.waitFor(1));
    EXPECT_EQ(cabinetService.received()[0], CABSVC_PLAY_START);

    // Mode select; the certified service brings the card screen, which start skips.
    ASSERT_TRUE(waitFor([] { return SceneModeSelect::GetInstance() != nullptr; }, 200));
    SceneModeSelect* ms = SceneModeSelect::GetInstance();
    ASSERT_NE(ms->Card(), nullptr);
    EXPECT_NE(ms->TitleBackground(), nullptr) << "the title's 3D scene behind it";
    ASSERT_TRUE(waitFor([&] { return ms->State() == 5 && ms->Card()->State() == 4; }, 600));
    cabinetKey(SDLK_1, kStart);
    ASSERT_TRUE(waitFor([&] { return ms->State() == 7; }, 600));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(ms->Timer().framesLeft / 60, 29) << "the timer counts down from 30";
    screenshot("modeselect");

    // The lever: down while normal is chosen does nothing; up chooses
    // practice, down normal again (each move with "se005"); button 1 decides.
    std::vector<std::string> cues;
    const std::function<void(const char*)> playCue = GetScreenHost().playCue;
    GetScreenHost().playCue = [&cues, playCue](const char* name) {
        cues.push_back(name);
        if (playCue) playCue(name);
    };
    const std::vector<int> keys(strivalon::getApp()->getConfig()->keys, strivalon::getApp()->getConfig()->keys + 10);
    const SDLKey up = SDLKey(keys[6]), down = SDLKey(keys[7]), right = SDLKey(keys[8]), button1 = SDLKey(keys[0]);
    cabinetKey(down, kDown);
    EXPECT_FALSE(ms->PracticeChosen());
    EXPECT_EQ(ms->State(), 7);
    cabinetKey(up, kUp);
    EXPECT_TRUE(ms->PracticeChosen());
    ASSERT_TRUE(waitFor([&] { return ms->State() == 7; }, 100));
    cabinetKey(down, kDown);
    EXPECT_FALSE(ms->PracticeChosen());
    ASSERT_TRUE(waitFor([&] { return ms->State() == 7; }, 100));
    EXPECT_EQ(countOf(std::accumulate(cues.begin(), cues.end(), std::string()), "se005"), 2u);
    GetScreenHost().playCue = playCue;
    cabinetKey(button1, kButton1);
    ASSERT_TRUE(waitFor([&] { return ms->Phase() == 1 && ms->State() == 7; }, 600));
    EXPECT_EQ(ms->Timer().framesLeft, 1800) << "a fresh timer for the type";
    cabinetKey(button1, kButton1);
    ASSERT_TRUE(waitFor([] { return GamePanel::current() != nullptr; }, 600));
    EXPECT_EQ(settings->course, 1);
    EXPECT_EQ(settings->inputType, 0) << "type 0 stays 0";
    Game* game = GamePanel::current()->getGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(countOf(playLog(), "GAME START,1,1,0,"), 1u) << playLog();
    game->addScore(200000.0f);

    // Lost: the count restarts at 9 on a coin, start with the credit continues.
    loseShip(game);
    SceneContinue* sc = SceneContinue::current();
    ASSERT_TRUE(framesUntil([&] { return sc->Frame() >= 400; }, 600)) << "the count shows 3";
    screenshot("continue");
    ASSERT_TRUE(coin());
    EXPECT_LT(sc->Frame(), 100) << "back at 9";
    cabinetKey(SDLK_1, kStart);
    ASSERT_TRUE(framesUntil([] { return SceneContinue::current() == nullptr; }, 20));
    EXPECT_EQ(GetCreditState()->GetCredits(), 0);
    EXPECT_EQ(game->getContinueCount(), 1);
    ASSERT_TRUE(cabinetService.waitFor(2));
    EXPECT_EQ(cabinetService.received()[1], CABSVC_CONTINUE);

    // Lost again: no credit, the count runs out into game over and the ranking.
    frame();
    loseShip(game);
    sc = SceneContinue::current();
    ASSERT_TRUE(framesUntil([&] { return sc->Frame() >= 570; }, 700)) << "the count reaches 0";
    EXPECT_FALSE(sc->GameOver());
    ASSERT_TRUE(framesUntil([&] { return sc->GameOver(); }, 200));
    ASSERT_TRUE(waitFor([] { return SceneRanking::current() != nullptr; }, 600));
    SceneRanking* rk = SceneRanking::current();
    EXPECT_EQ(rk->Mode(), 1);
    ASSERT_TRUE(waitFor([&] { return rk->State() == 3; }, 200));
    // "B", "C" (the letter goes on from "B"), right to the end mark: "BC".
    cabinetKey(down, kDown);
    cabinetKey(button1, kButton1);
    cabinetKey(down, kDown);
    cabinetKey(button1, kButton1);
    cabinetKey(right, kRight);
    EXPECT_EQ(rk->Entry().Cursor(), 3);
    screenshot("name_entry");
    cabinetKey(button1, kButton1);
    EXPECT_TRUE(rk->Entry().Finished());
    EXPECT_EQ(rk->Entry().GetName(), "BC");
    // Without a credit the attract ranking follows (the play's end goes to
    // the cabinet service), then the title.
    ASSERT_TRUE(waitFor([] { return SceneRanking::current() && SceneRanking::current()->Mode() == 0; }, 600));
    EXPECT_FALSE(GetArcadeSystem()->playing);
    EXPECT_FALSE(manager->HasCertText()) << "the ranking clears the certification text's flag";
    ASSERT_TRUE(waitFor([] { return SceneRanking::current()->State() == 3; }, 200));
    EXPECT_EQ(SceneRanking::current()->Pictures(), 0) << "no pictures here: the logo in black frames";
    EXPECT_NE(SceneRanking::current()->TitleBackground(), nullptr);
    screenshot("ranking");
    ASSERT_TRUE(waitFor([] { return TitlePanel::current() != nullptr; }, 800));
    ASSERT_TRUE(cabinetService.waitFor(3));
    EXPECT_EQ(cabinetService.received(), (std::vector<uint8_t>{CABSVC_PLAY_START, CABSVC_CONTINUE, CABSVC_PLAY_END}));

    // The ranking file: 584 bytes, valid, "BC" at rank 1 with sc = 10 x 200000 + 1;
    // the dump tool says so too.
    const std::string file = rankingFile();
    const std::string bytes = readWhole(file);
    ASSERT_EQ(bytes.size(), 584u);
    LocalRankingEntry t[kRankingEntries];
    PictureInfo info;
    ASSERT_TRUE(ParseRankingFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settings->difficulty, t, info));
    EXPECT_EQ(std::string(t[0].name, 4), "BC  ");
    EXPECT_EQ(t[0].score, 2000000u + 1u);
    EXPECT_EQ(std::string(t[1].name, 4), "AAA ");
    const std::string cmd = std::string(STRIVALON_BINARY_DIR) + "/bin/rankdump " + file;
    FILE* dump = popen(cmd.c_str(), "r");
    ASSERT_NE(dump, nullptr);
    std::string shown;
    char buf[256];
    while (std::fgets(buf, sizeof buf, dump)) shown += buf;
    EXPECT_EQ(pclose(dump), 0) << shown;
    EXPECT_NE(shown.find("checksum ok\n 1 BC      2000001"), std::string::npos) << shown;

    // The play log: one start, one continue, one game over.
    const std::string log = playLog();
    EXPECT_EQ(countOf(log, "GAME START,"), 1u) << log;
    EXPECT_EQ(countOf(log, "GAME COUNTINUE"), 1u) << log;
    EXPECT_EQ(countOf(log, "GAME OVER"), 1u) << log;

    // The network service: the play's start, its mode, the continue and one
    // end-of-play report (income end, then game end), in that order.
    ASSERT_TRUE(service->WaitForFrames(sentBefore + 5, testsupport::kHangMs));
    EXPECT_EQ(requests({LCOMMAND_GAME_START_REQUEST, LCOMMAND_INCOME_START_REQUEST, LCOMMAND_INCOME_CONTINUE_REQUEST,
                        LCOMMAND_INCOME_END_REQUEST, LCOMMAND_GAME_END_REQUEST}),
              (std::vector<uint32_t>{LCOMMAND_GAME_START_REQUEST, LCOMMAND_INCOME_START_REQUEST,
                                     LCOMMAND_INCOME_CONTINUE_REQUEST, LCOMMAND_INCOME_END_REQUEST,
                                     LCOMMAND_GAME_END_REQUEST}));
    for (const svcsim::Frame& f : service->Frames())
        if (f.code == LCOMMAND_INCOME_START_REQUEST && f.payload.size() > 24) {
            const std::string text(f.payload.begin() + 24, f.payload.end());
            EXPECT_EQ(text.rfind("mode=NORMAL/type=0/diff=NORMAL", 0), 0u) << text;
        }
    SetArcadeMode(false);
}

}  // namespace
}  // namespace screenstest
