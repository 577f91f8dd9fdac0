/*
 * Keeps the state of the arcade session in one object and reports plays to the network service and
 * the cabinet service. Update copies the certification data and turns the ranking submission's
 * result into a timed display state; the Notify methods post the messages for a play's start,
 * continue and end. The status source and the ranking submitter are plain function pointers set
 * from outside, and both may be null. GetArcadeSystem returns null before Create and after
 * Destroy.
 */
#include "arcade/frontend/arcade_system.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/ranking_message.h"
#include "arcade/io/cabinet_service_link.h"
#include "arcade/io/orb_io.h"
#include "arcade/net/orbsys_client.h"
#include "arcade/net/orbsys_message.h"
#include "arcade/net/orbsys_message_manager.h"

namespace {

ArcadeSystem* g_system = nullptr;
std::atomic<PlayStatus (*)()> g_status{nullptr};
std::atomic<void (*)()> g_submitter{nullptr};


std::string cut79(const char* s) { return std::string(s).substr(0, 79); }

// A text field of the certification block, terminated within it.
std::string blockText(const uint8_t* block, size_t size, size_t at) {
    // An offset at or past the end yields an empty text, and strnlen stops at the block's end when
    // no terminator is found.
    if (at >= size) return std::string();
    const char* p = reinterpret_cast<const char*>(block + at);
    return std::string(p, strnlen(p, size - at));
}

} // namespace

void SetPlayStatusSource(PlayStatus (*source)()) { g_status = source; }
void SetRankingSubmitter(void (*submit)()) { g_submitter = submit; }

void SubmitRanking() {
    SubmitOnlineRanking();
    // Loaded once into a local, so the test and the call use the same pointer even if another
    // thread changes it.
    if (void (*f)() = g_submitter.load()) f();
}

PlayStatus CurrentPlayStatus() {
    PlayStatus (*f)() = g_status.load();
    return f ? f() : PlayStatus();
}

int32_t PlayResultValue(const PlayStatus& st) {
    // In 64 bits, clamped to the int range (a huge score would wrap).
    const double whole = std::min(std::max(std::floor(st.score), -1e15), 1e15);
    // Score 1234.7 with 12 continues gives 10 * 1234 + 9 = 12349. The bound of 1e15 above keeps
    // the product within 64 bits.
    const long long sc = 10LL * static_cast<long long>(whole) + std::min(std::max(st.continues, 0), 9);
    return static_cast<int32_t>(std::min<long long>(std::max<long long>(sc, INT32_MIN), INT32_MAX));
}

std::string MakeStageStatusText(const PlayStatus& st) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "stg=%d/sc=%d", st.stage, static_cast<int>(PlayResultValue(st)));
    return cut79(buf);
}

std::string MakeStageStatusText() { return MakeStageStatusText(CurrentPlayStatus()); }

std::string MakeModeStatusText() {
    const OperatorSettings& s = OperatorSettingsOrDefaults();
    static const char* const names[] = {"LIGHT", "NORMAL", "HEAVY", "EXCESS"};
    const char* diff = s.difficulty >= 0 && s.difficulty < 4 ? names[s.difficulty] : "?";
    char buf[128];
    std::snprintf(buf, sizeof buf, "mode=%s/type=%d/diff=%s/coin=%d/credit=%d", s.course != 0 ? "NORMAL" : "PRACTICE",
                  s.inputType, diff, s.coinsPerGroup, s.creditsPerGroup);
    return cut79(buf);
}

ArcadeSystem::ArcadeSystem() : serviceLink(new CabinetServiceLink()) {}
ArcadeSystem::~ArcadeSystem() = default;

void ArcadeSystem::Create() {
    if (!g_system) g_system = new ArcadeSystem();
}

void ArcadeSystem::Destroy() {
    delete g_system;
    g_system = nullptr;
}

ArcadeSystem* GetArcadeSystem() { return g_system; }

void ArcadeSystem::Update() {
    OrbsysMessageManager* mgr = OrbsysMessageManager::Instance();
    OrbsysClient* client = OrbsysClient::Instance();
    if (mgr && mgr->GetState() == OrbsysMessageManager::kCertified && client && client->Certified() == 1) {
        cardLoggedIn = true;
        OrbsysServiceInfo info;
        mgr->GetServiceInfo(info);
        std::memcpy(&shopWord, info.certStatus, sizeof shopWord);
        shopText1 = blockText(info.certStatus, sizeof info.certStatus, 4);
        shopText2 = blockText(info.certStatus, sizeof info.certStatus, 35);
    } else {
        cardLoggedIn = false;
        shopText1.clear();
        shopText2.clear();
        shopWord = 0;
        // Runs on every Update without certification, so card data can't outlast the connection.
        card.Reset();
    }

    // Counted down before the result is read, so a fresh 180 isn't shortened in the same call. If
    // an older countdown ends while a new submission waits, the zero set here is replaced by 1
    // below.
    if (rankingCountdown > 0 && --rankingCountdown == 0) rankingState = 0;
    if (rankingMessage) {
        const int r = rankingMessage->GetResult();
        if (r == -100 || r == 1) {
            rankingState = r == 1 ? 2 : -1;
            rankingCountdown = 180;
        } else if (r == 2) {
            rankingState = 1;
        } else {
            rankingState = 0;
        }
        // Result 2 keeps the submission for the next call; any other value has been turned into a
        // state and is read only once.
        if (r != 2) rankingMessage.reset();
    }
    OnlineRankingCache::Instance()->Update();
}

const char* ArcadeSystem::cardIdOrNone() const {
    return card.valid && !card.cardIdText.empty() ? card.cardIdText.c_str() : nullptr;
}

void ArcadeSystem::NotifyPlayStart() {
    // Fixes the login state at the play's start; later changes of cardLoggedIn don't touch it.
    cardUsedForPlay = cardLoggedIn;
    if (auto m = OrbsysMessageForGameStatus::Create()) m->PostStart("");
    ++serviceLink->openPlays;
    serviceLink->WriteEventByte(CABSVC_PLAY_START);
    serviceLink->UpdatePendingState();
    // The new play starts with an empty record, so later messages carry a card id only if it is
    // filled again.
    card.Reset();
}

void ArcadeSystem::NotifyGameStart(const std::string& text) {
    if (auto m = OrbsysMessageForIncomeStatus::Create()) {
        m->SetCardId(cardIdOrNone());
        m->PostStart(text.c_str());
    }
}

void ArcadeSystem::NotifyContinue(const std::string& text) {
    if (auto m = OrbsysMessageForIncomeStatus::Create()) {
        m->SetCardId(cardIdOrNone());
        m->PostContinue(text.c_str());
    }
    serviceLink->WriteEventByte(CABSVC_CONTINUE);
}

void ArcadeSystem::NotifyGameEnd(const std::string& text) {
    SubmitRanking();
    if (const char* id = cardIdOrNone())
        if (OrbsysCardUnlockHook hook = OrbsysMessageManager::GetCardUnlockHook()) hook(id, 0);
    if (auto m = OrbsysMessageForIncomeStatus::Create()) {
        m->SetCardId(cardIdOrNone());
        m->PostEnd(text.c_str());
    }
    if (auto m = OrbsysMessageForGameStatus::Create()) m->PostEnd(text.c_str());
}

void ArcadeSystem::ReportPlayEnd() {
    // The flag lets one EndPlay through per SetPlaying(true), so repeated calls don't end a play
    // twice.
    if (!playing) return;
    serviceLink->EndPlay();
    playing = false;
}

void ShutdownArcadeServices() {
    if (IOrbIO* io = GetOrbIO()) io->Close();
    OrbsysMessageManager::DeleteInstance();
    ResetGameResult();
}
