// Layout bytes -> bind -> play every scene a few frames, forwards, backwards
// and through jumps, collecting the primitives and looking labels up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "arcade/frontend/layout/runtime/ly_main.h"

// Bytes that do not bind end the run early. For up to eight scenes it starts two instances, steps
// each for at most 40 frames, collecting primitives after each successful update, and then
// releases it. The calls share one LYMAIN, so later scenes run on the state that earlier ones left
// behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto m = std::make_unique<ly::LYMAIN>();
    ly::lyMainCreate(m.get());
    std::string error;
    if (!ly::lyMainBind(data, size, m.get(), nullptr, error)) return 0;
    // a bound file's named objects are nodes of it
    for (const ly::ObjectEntry& o : m->file.objects())
        if (o.node < 0 || size_t(o.node) >= m->file.nodes().size()) __builtin_trap();
    const int scenes = ly::lyMainSceneCount(m.get());
    for (int s = 0; s < scenes && s < 8; ++s) {
        // Both instances start before either is played, so the second has to coexist with the
        // first.
        const int a = ly::lyMainStartScene(m.get(), -1, s, 2);
        const int b = ly::lyMainStartScene(m.get(), -1, s, 2);
        for (int root : {a, b}) {
            if (root < 0) continue;
            int32_t v;
            ly::lyMainLookupLabel(m.get(), m->items[root].node, "SUCCESS", v);
            for (int f = 0; f < 40; ++f) {
                if (!m->items[root].inUse) break;
                // Frames 10 to 24 play backwards. At 20 the position jumps to a billion while
                // still reversed, and forward play resumes at 25 from wherever that left it.
                if (f == 10) m->items[root].play.flags |= ly::kPlayBackwards;
                if (f == 20) m->items[root].play.current = 1e9f;
                if (f == 25) m->items[root].play.flags &= ~ly::kPlayBackwards;
                ly::lyMatrixIdentity(m.get());
                // The step is 2.5 on frames 0, 3, 6 and so on, otherwise 1.0.
                if (!ly::lyMainUpdate(m.get(), root, f % 3 ? 1.0f : 2.5f)) break;
                const int n = ly::lyMainCollectPrims(m.get(), root);
                for (int i = 0; i < n; ++i) ly::lyMainObjectName(m.get(), m->items[m->prims[i]].prim.nodeIndex);
            }
            ly::lyMainReleaseItem(m.get(), root, false);
        }
        int sc, idx;
        ly::lyMainFindObject(m.get(), "cursor", sc, idx);
    }
    for (int i = 0; i < ly::lyMainTextureCount(m.get()); ++i) ly::lyMainTextureName(m.get(), i);
    ly::lyMainDestroy(m.get());
    return 0;
}
