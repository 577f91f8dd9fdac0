/*
 * Turns layout text into .ldt bytes and plays them on a bare player for the tests to inspect. The
 * constructor compiles, binds, starts a scene and evaluates frame 0; after that, at() picks a
 * frame, step() moves on, and prim() and visible() look up the result by node name. The bytes are
 * kept next to the player for as long as it lives.
 */
#include "tests/arcade/frontend/layout/layout_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/ldtc/ldt_source.h"

std::vector<uint8_t> compileLayout(const std::string& text)
{
    ldt::Layout layout;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ldt::parseText(text, layout, error)) << error;
    EXPECT_TRUE(ldt::compile(layout, bytes, error)) << error;
    return bytes;
}

PlayedLayout::PlayedLayout(const std::string& text, int scene) : bytes(compileLayout(text))
{
    ly::lyMainCreate(m.get());
    std::string error;
    EXPECT_TRUE(ly::lyMainBind(bytes.data(), bytes.size(), m.get(), nullptr, error)) << error;
    root = ly::lyMainStartScene(m.get(), -1, scene, 2);
    EXPECT_GE(root, 0);
    // A failed start leaves root at -1, which at() would use as an array index.
    if (root >= 0) at(0);
}

void PlayedLayout::at(float f)
{
    play().current = f;
    // Starts from identity so that no transform left by an earlier evaluation shifts the corners.
    ly::lyMatrixIdentity(m.get());
    ly::lyMainUpdate(m.get(), root, 0.0f);
}

bool PlayedLayout::step(float dt)
{
    ly::lyMatrixIdentity(m.get());
    return ly::lyMainUpdate(m.get(), root, dt);
}

// Returns the first match in pool order. The pointer leads into the pool, so fetch it again once
// the scene has ended or restarted.
const ly::LYPRIM* PlayedLayout::prim(const char* name)
{
    for (int i = 0; i < ly::kPoolItems; ++i) {
        const ly::LYLISTITEM& it = m->items[i];
        if (!it.inUse || it.kind != ly::kItemNode) continue;
        const char* n = ly::lyMainObjectName(m.get(), it.prim.nodeIndex);
        if (n && std::strcmp(n, name) == 0) return &it.prim;
    }
    return nullptr;
}

bool PlayedLayout::visible(const char* name)
{
    const ly::LYPRIM* p = prim(name);
    return p && (p->flags & ly::kPrimVisible);
}

std::string oneNode(const std::string& body, int length, const std::string& type)
{
    return "ldt version 7\nscene length " + std::to_string(length) + " {\n node " + type + " \"n\" {\n range 0 " +
           std::to_string(length) + "\n" + body + "\n }\n}\n";
}
