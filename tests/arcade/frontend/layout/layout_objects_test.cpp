// Layout implementation and objects without drawing: loading steps, object
// states, steering, and what a screen sees of a broken layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "arcade/frontend/layout/jl_layout.h"
#include "tests/arcade/frontend/layout/layout_fixture.h"

namespace {

// Stands in for a real texture: Load only notes the path, sets state_ to 2 and reports success, so
// no picture file or GL window is needed. The list belongs to the caller and must still exist when
// Load is called.
struct FakeTexture : JlLayoutTextureBase {
    std::vector<std::string>* paths;
    explicit FakeTexture(std::vector<std::string>* p) : paths(p) {}
    bool Load(const std::string& path) override
    {
        paths->push_back(path);
        state_ = 2;
        return true;
    }
};

struct TestImpl : JlLayoutImpl {
    std::vector<std::string> paths;
    std::unique_ptr<JlLayoutTextureBase> MakeTexture() override { return std::make_unique<FakeTexture>(&paths); }
};

// x equals the frame number, from 0 to 20. The text must begin with "scene length 20", because the
// frame rate test replaces those first 15 characters.
const char* kScene =
    "scene length 20 {\n node head \"h\" {\n label MIDDLE 10\n"
    "  node untextured \"a\" {\n range 0 20\n form rect\n rect 0 0 1 1\n translate 0 linear 0 0\n"
    "  translate 20 step 20 0\n sprite 0 show 3\n  }\n }\n}\n";

// The head must end with a newline; texture lines go there, ahead of the scene.
std::string layout(const std::string& head = "ldt version 7\n") { return head + kScene; }

// A failed ASSERT here leaves only this helper, and the calling test goes on. The loop is bounded
// so that a layout that never becomes ready fails instead of hanging.
void load(TestImpl& impl, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(impl.BindBuffer(bytes.data(), bytes.size()));
    for (int i = 0; i < 20 && !impl.IsReady(); ++i) impl.Update();
    ASSERT_TRUE(impl.IsReady());
}

TEST(LayoutObjects, LoadStepsOneTextureAnUpdate)
{
    const auto none = compileLayout(layout());
    TestImpl a;
    ASSERT_TRUE(a.BindBuffer(none.data(), none.size()));
    EXPECT_EQ(a.LoadStateValue(), 3);
    a.Update();
    EXPECT_FALSE(a.IsReady());
    a.Update();
    EXPECT_TRUE(a.IsReady());  // no textures: ready after two updates

    const auto two = compileLayout(layout("ldt version 7\ntexture \"one.png\"\ntexture \"two.png\"\n"));
    TestImpl b;
    b.SetTextureDir("resource/arcade/x");
    ASSERT_TRUE(b.BindBuffer(two.data(), two.size()));
    int updates = 0;
    while (!b.IsReady() && updates < 20) b.Update(), ++updates;
    // The two updates a layout without textures needs, plus one for each of the two textures.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(b.paths, (std::vector<std::string>{"resource/arcade/x/one.png", "resource/arcade/x/two.png"}));
}

TEST(LayoutObjects, BrokenOrMissingFilesFailAndNeverBecomeReady)
{
    auto bytes = compileLayout(layout());
    // Half a file cannot bind. The message must name the path that was passed in, and the updates
    // that follow must not revive the failed layout.
    bytes.resize(bytes.size() / 2);
    TestImpl cut;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cut.BindBuffer(bytes.data(), bytes.size(), "resource/arcade/x/cut.ldt"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("layout: resource/arcade/x/cut.ldt: "), std::string::npos);
    EXPECT_TRUE(cut.Failed());
    for (int i = 0; i < 5; ++i) cut.Update();
    EXPECT_FALSE(cut.IsReady());

    TestImpl missing;
    missing.SetPath("no/such/dir/layout.ldt");
    // The texture directory is the path without its last part and is known before any update; the
    // failure to open the file is checked after the first one.
    EXPECT_EQ(missing.TextureDir(), "no/such/dir");
    missing.Update();
    EXPECT_TRUE(missing.Failed());

    const std::string path = testing::TempDir() + "layout_objects_test.ldt";
    const auto good = compileLayout(layout());
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before an update reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
    TestImpl fromFile;
    fromFile.SetPath(path.c_str());
    for (int i = 0; i < 5 && !fromFile.IsReady(); ++i) fromFile.Update();
    EXPECT_TRUE(fromFile.IsReady());
    std::remove(path.c_str());
}

TEST(LayoutObjects, ObjectPlaysItsSceneAndFinishes)
{
    const auto bytes = compileLayout(layout());
    TestImpl impl;
    load(impl, bytes);
    JlLayoutObj* obj = impl.CreateObject();
    // One reference is the caller's and one belongs to the implementation's list; ReleaseObject
    // below gives back the caller's and leaves 1.
    EXPECT_EQ(obj->RefCount(), 2);
    obj->SetPos(400, 300);
    obj->SetSceneAndStart(0);
    ASSERT_EQ(obj->State(), JlLayoutObj::kPlaying);
    int32_t middle = -1;
    ASSERT_TRUE(obj->FindLabel("MIDDLE", middle));
    EXPECT_EQ(middle, 10);
    EXPECT_FALSE(obj->FindLabel("NONE", middle));

    for (int i = 0; i < 10; ++i) impl.Advance(1);
    EXPECT_TRUE(obj->IsAtFrame(10));
    obj->Pause(true);
    impl.Advance(1);
    EXPECT_TRUE(obj->IsAtFrame(10));
    // IsAtFrame compares whole frames, so 15.5 counts as 15. The fraction is kept: one step in
    // reverse gives 14.5.
    obj->SetFrame(15.5f);
    EXPECT_TRUE(obj->IsAtFrame(15));
    obj->Pause(false);
    obj->SetReverse(true);
    impl.Advance(1);
    EXPECT_FLOAT_EQ(obj->Frame(), 14.5f);
    obj->SetReverse(false);
    // Five steps go from 14.5 to 19.5, still inside the scene's 20 frames.
    for (int i = 0; i < 5; ++i) impl.Advance(1);
    EXPECT_EQ(obj->State(), JlLayoutObj::kPlaying);
    impl.Advance(1);  // 20.5 is past the end
    EXPECT_EQ(obj->State(), JlLayoutObj::kFinished);
    // A finished scene gives back all its pool items even though the object itself is still held.
    EXPECT_EQ(ly::lyMainFreeItems(impl.Player()), ly::kPoolItems);
    impl.ReleaseObject(obj);
    EXPECT_EQ(obj->RefCount(), 1);  // the list's
}

TEST(LayoutObjects, FrameRateOfTheFileSetsTheSpeed)
{
    // Swaps the first 15 characters, "scene length 20", for the same length with a frame rate.
    const auto bytes = compileLayout("ldt version 7\n" + std::string(kScene).replace(0, 15, "scene length 20 fps 30"));
    TestImpl impl;
    load(impl, bytes);
    JlLayoutObj* obj = impl.CreateObject();
    obj->SetSceneAndStart(0);
    EXPECT_FLOAT_EQ(obj->Speed(), 30.0f);
    impl.Advance(1);
    // At 30 frames a second one Advance(1) moves half a frame, so an advance unit is a sixtieth of
    // a second.
    EXPECT_FLOAT_EQ(obj->Frame(), 0.5f);
    impl.ReleaseObject(obj);
}

TEST(LayoutObjects, StartsThatCannotPlayFinishAtOnce)
{
    // A scene of 100 nodes takes more than half of the pool, so it can play once but not twice at
    // the same time.
    std::string text = "ldt version 7\nscene length 10 {\n";
    for (int i = 0; i < 100; ++i)
        text += " node untextured \"n" + std::to_string(i) + "\" {\n form rect\n rect 0 0 1 1\n sprite 0 show 3\n }\n";
    const auto bytes = compileLayout(text + "}\n");
    TestImpl impl;
    load(impl, bytes);
    JlLayoutObj* first = impl.CreateObject();
    first->SetSceneAndStart(0);
    EXPECT_EQ(first->State(), JlLayoutObj::kPlaying);
    JlLayoutObj* second = impl.CreateObject();
    second->SetSceneAndStart(0);  // the pool is out
    EXPECT_EQ(second->State(), JlLayoutObj::kFinished);
    JlLayoutObj* third = impl.CreateObject();
    third->SetSceneAndStart(3);  // no such scene
    EXPECT_EQ(third->State(), JlLayoutObj::kFinished);
    first->Stop();
    EXPECT_EQ(first->State(), JlLayoutObj::kStopped);
    // The pool is full again after stopping only the first object, which shows that the two failed
    // starts kept no items.
    EXPECT_EQ(ly::lyMainFreeItems(impl.Player()), ly::kPoolItems);
    for (JlLayoutObj* o : {first, second, third}) impl.ReleaseObject(o);
}

TEST(LayoutObjects, ObjectsOutliveTheirImplementationDetached)
{
    const auto bytes = compileLayout(layout());
    JlLayoutObj* held;
    {
        TestImpl impl;
        load(impl, bytes);
        held = impl.CreateObject();
        held->SetSceneAndStart(0);
    }
    // Destroying the implementation stops the object and drops the list's reference, leaving the
    // caller's.
    EXPECT_EQ(held->State(), JlLayoutObj::kStopped);
    EXPECT_EQ(held->RefCount(), 1);
    // Without an implementation there is no scene to steer, so setting a frame must do nothing and
    // no frame can match.
    held->SetFrame(3);
    EXPECT_FALSE(held->IsAtFrame(3));
    // Gives back the last reference; held must not be used after this.
    held->Release();
}

}  // namespace
