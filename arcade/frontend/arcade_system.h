// The arcade state record: certified service connection, the running play,
// the cabinet-service link, the card of the play and the ranking submission;
// the senders that report a play's start, continue and end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CabinetServiceLink;
class OrbsysMessage;

// Card data of the running play (filled by the card screen).
struct PlayCardRecord {
    bool valid = false;
    std::string name;
    int32_t bestLevel = 1;
    int32_t bestScore = 0;
    char cardId[16] = {};
    std::string cardIdText;   // terminated copy; empty when none

    void Reset() { *this = PlayCardRecord(); }
};

// A ranking submission in flight: -100 failed, 1 done, 2 still waiting.
class RankingSubmission {
public:
    virtual ~RankingSubmission() = default;
    virtual int GetResult() const = 0;
};

// What the status texts need of the running Game (none: all 0).
struct PlayStatus {
    int stage = 0;
    double score = 0;
    int continues = 0;
};
void SetPlayStatusSource(PlayStatus (*source)());
PlayStatus CurrentPlayStatus();
// The play's result value sc: 10 x whole score + min(continues, 9).
int32_t PlayResultValue(const PlayStatus& status);

class ArcadeSystem {
public:
    static void Create();
    static void Destroy();

    // Once a frame, from the coin overlay.
    void Update();

    void NotifyPlayStart();
    void NotifyGameStart(const std::string& text);
    void NotifyContinue(const std::string& text);
    void NotifyGameEnd(const std::string& text);

    void SetPlaying(bool on) { playing = on; }
    // The end of a running play on the cabinet-service link (event 8); clears `playing`.
    void ReportPlayEnd();
    void SetRankingSubmission(std::shared_ptr<RankingSubmission> m) { rankingMessage = std::move(m); }

    std::string shopText1, shopText2;
    int32_t shopWord = 0;
    bool cardLoggedIn = false;
    bool cardUsedForPlay = false;
    bool playing = false;
    std::unique_ptr<CabinetServiceLink> serviceLink;
    PlayCardRecord card;
    int32_t rankingState = 0;        // 0 none, 1 sending, 2 accepted, -1 failed
    int32_t rankingCountdown = 0;    // frames left to show the result
    std::shared_ptr<RankingSubmission> rankingMessage;

private:
    ArcadeSystem();
    ~ArcadeSystem();
    const char* cardIdOrNone() const;
};
ArcadeSystem* GetArcadeSystem();

// "stg=%d/sc=%d": stage and 10 x whole score + min(continues, 9).
std::string MakeStageStatusText();
std::string MakeStageStatusText(const PlayStatus& status);
// "mode=%s/type=%d/diff=%s/coin=%d/credit=%d" from the operator settings.
std::string MakeModeStatusText();

// The ranking submission at a play's end: the online submission (sent only
// when the play qualifies), then the local one set by the ranking store.
void SetRankingSubmitter(void (*submit)());
void SubmitRanking();

// Closes the cabinet I/O, deletes the network-service manager, writes GameResult = 0.
void ShutdownArcadeServices();
