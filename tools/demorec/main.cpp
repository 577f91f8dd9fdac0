// demorec: records a play from a replay script.
//
//   demorec SCRIPT OUT
//
// Plays the script's one session headless on the course's stages, as the
// game plays a replay, and writes what it played as a replay file: "aim"
// words become up or down toward the nearest enemy ahead of the ship, and the
// header's score is the play's. The written file is played back once more;
// a play that differs from the recorded one fails and leaves no file.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputio.h"
#include "game/frame/play/game.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage.h"
#include "tools/replaytool/script.h"
#include "tools/simrun/course.h"
#include "tools/simrun/scene.h"
#include "vek/scheduler.h"

using namespace strivalon;

namespace {

// A stage object that is null or no StageBase counts as scene 0.
int32_t sceneOf(Game& game) {
    auto* stage = dynamic_cast<StageBase*>(game.getStageObject());
    return stage ? stage->getSceneCount() : 0;
}

// The negated test also sends NaN to 0. 2147483520 is the largest float below 2^31, so the cast
// sees only values an int32 can hold; from there on the score becomes INT32_MAX.
int32_t clampScore(float s) {
    if (!(s > 0.0f)) return 0;
    return s >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(s);
}

// Plays the session live, keeping each final input word and a state hash per frame, then writes
// the words and replays the file against the hashes. The script must hold a session, and its aim
// list an entry for each word.
int record(const replayscript::Script& script, const std::string& out) {
    const replayscript::Session& source = script.sessions.front();
    GameStartRecord start;
    start.name = out;
    start.level = script.header.mode;
    start.startStage = script.header.stage;
    start.startScene = script.header.scene;
    start.seed = script.header.seed;

    std::shared_ptr<InputClientReplay> client = simrun::liveReplayClient(source.name);
    // A bare pointer into the client's session; the local client stays in scope while the loop
    // pushes words through it.
    InputStream* stream = client->getSession(0)->stream.get();
    setInputClient(client);

    // The aim list stays empty because aiming is resolved into the words themselves, so playback
    // needs no enemy search.
    replayscript::Session played{source.name, {}, {}};
    std::vector<uint64_t> hashes;
    float score = 0.0f;
    {
        // The inner scope ends the game, then the scheduler, before the input client is reset and
        // the playback starts.
        vek::Scheduler scheduler(1, false);
        Game game(start);
        const int32_t base = game.getObjects().empty() ? 0 : game.getObjects().front()->getSerial();
        int32_t scene = sceneOf(game);
        for (size_t n = 0; n < source.words.size(); ++n) {
            uint16_t w = source.words[n];
            // The aim is taken from the state before this frame's update. The combined word is
            // both recorded and pushed, so file and live play get the same input.
            if (source.aim[n]) w |= simrun::aimWord(game);
            played.words.push_back(w);
            stream->push(w);
            game.update();
            // The parallel phase has to end before hashing, or the hash could catch a half-updated
            // state.
            game.waitParallelPhase();
            hashes.push_back(simrun::hashState(game, base));
            if (sceneOf(game) != scene) {
                scene = sceneOf(game);
                std::printf("demorec: scene %d from frame %zu\n", scene, n + 1);
            }
        }
        // Read before the objects are destroyed, while the play's final state still stands.
        score = game.getScore();
        game.destroyAllObjects();
    }
    resetInputClient();

    ReplayHeader header = script.header;
    header.score = clampScore(score);
    if (!replayscript::write(out, header, {played})) {
        std::fprintf(stderr, "demorec: cannot write %s\n", out.c_str());
        return 1;
    }

    simrun::RunOptions again;
    again.replay = out;
    // One playback frame per recorded word, so that callback f lines up with hashes[f].
    again.frames = static_cast<int>(played.words.size());
    again.sceneOptions.course = true;
    again.scene = false;
    size_t f = 0;
    bool same = true;
    simrun::run(again, [&](uint32_t, size_t, float, uint64_t h) {
        // The size test comes first, so extra playback frames never index past the hashes. Only
        // the first difference is printed.
        if (same && (f >= hashes.size() || hashes[f] != h)) {
            std::fprintf(stderr, "demorec: the replay differs from the recorded play at frame %zu\n", f + 1);
            same = false;
        }
        ++f;
    });
    // The count catches a playback that stops early: 600 hashes but 580 callbacks fails even when
    // all 580 match.
    if (!same || f != hashes.size()) {
        std::remove(out.c_str());
        return 1;
    }
    std::printf("demorec: %s: %zu frames, score %" PRId32 "\n", out.c_str(), played.words.size(), header.score);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demorec SCRIPT OUT\n");
        return 2;
    }
    const std::string path = argv[1];
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "demorec: cannot read %s\n", path.c_str());
        return 1;
    }
    replayscript::Script script;
    std::string error;
    if (!replayscript::parse(in, path, true, script, error)) {
        std::fprintf(stderr, "demorec: %s\n", error.c_str());
        return 1;
    }
    if (script.sessions.size() != 1 || script.sessions[0].words.empty()) {
        std::fprintf(stderr, "demorec: %s: one session with its words is recorded\n", path.c_str());
        return 1;
    }
    if (!isValidStartStage(script.header.stage)) {
        std::fprintf(stderr, "demorec: %s: no start stage %d\n", path.c_str(), script.header.stage);
        return 1;
    }
    // The stages are installed before record() builds a Game on the script's start stage.
    installCourseStages();
    try {
        return record(script, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demorec: %s\n", e.what());
        return 1;
    }
}
