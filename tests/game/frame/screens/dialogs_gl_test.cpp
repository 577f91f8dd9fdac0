// The configuration, record, start and chat dialogs.
#include <climits>
#include <fstream>

#include <zlib.h>

#include "game/frame/config/clearflag.h"
#include "game/frame/config/config.h"
#include "game/frame/screens/text.h"
#include "kgui/button.h"
#include "kgui/edit.h"
#include "kgui/event.h"
#include "kgui/label.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

// Depth-first search: a child is tested before its own descendants, and the first match wins if an
// id occurs twice. The window passed in is not tested itself.
kgui::Window* findById(kgui::Window* w, int id) {
    for (kgui::Window* c : w->getChildren()) {
        if (c->getID() == id) return c;
        if (kgui::Window* f = findById(c, id)) return f;
    }
    return nullptr;
}

// An unknown id and a window of another type both give nullptr. The tests mostly call through the
// result unchecked, so a changed id shows up as a crash, not as a failed expectation.
kgui::Button* buttonOf(kgui::Window* w, int id) { return dynamic_cast<kgui::Button*>(findById(w, id)); }

TEST_F(ScreensTest, ConfigDialogTables) {
    IConfig& c = *app->getConfig();
    c.bloom = 0.95f;
    c.thread = 8;
    c.bgmVolume = 96;
    c.width = 1280;
    c.height = 720;
    auto* d = new ConfigDialog(TitlePanel::current());
    EXPECT_THROW(new ConfigDialog(TitlePanel::current()), std::runtime_error);
    EXPECT_EQ(ConfigDialog::current(), d);
    EXPECT_EQ(d->resolutionList()->getSelectedCount(), 0) << "1280x720 is none of the items";
    frame();
    auto click = [&](int id) {
        buttonOf(d, id)->up();
        frame();
    };

    // Both starting values lie within a tenth of a limit but not on it, so the label and the
    // setting must land exactly on 1.0 and 0.0 without passing them.
    click(160);
    EXPECT_FLOAT_EQ(c.bloom, 1.0f);
    EXPECT_EQ(d->bloomLabel()->getText(), L"1.0");
    c.bloom = 0.05f;
    click(161);
    EXPECT_FLOAT_EQ(c.bloom, 0.0f);
    EXPECT_EQ(d->bloomLabel()->getText(), L"0.0");

    // the workers follow the setting, rebuilt only on a change
    const int startThreads = app->getScheduler()->getThreadCount();
    // c.thread was written directly, which does not touch the scheduler. The press leaves the
    // setting at its upper limit of 8, so the count must stay at what the App started with, not
    // become 8.
    click(162);
    EXPECT_EQ(c.thread, 8);
    EXPECT_EQ(app->getScheduler()->getThreadCount(), startThreads) << "no change, no rebuild";
    click(163);
    EXPECT_EQ(c.thread, 7);
    EXPECT_EQ(app->getScheduler()->getThreadCount(), 7);
    EXPECT_EQ(d->threadLabel()->getText(), L"7");
    c.thread = 1;
    // The setting was again written behind the scheduler's back: a rebuild here would bring the
    // count from 7 to 1.
    click(163);
    EXPECT_EQ(c.thread, 1);
    EXPECT_EQ(app->getScheduler()->getThreadCount(), 7) << "at 1, no rebuild";

    // Steps of 16 from 96: 112, then 128, and the third press must hold at 128.
    for (int expect : {112, 128, 128}) {
        click(169);
        EXPECT_EQ(c.bgmVolume, expect);
    }
    EXPECT_EQ(d->bgmLabel()->getText(), L"128");
    c.seVolume = 10;
    click(173);
    EXPECT_EQ(c.seVolume, 0);

    auto* vsync = dynamic_cast<kgui::ToggleButton*>(d->findChild(153));
    c.vsync = false;
    vsync->toggle();
    frame();
    EXPECT_TRUE(c.vsync);
    vsync->toggle();
    frame();
    EXPECT_FALSE(c.vsync);

    // Typing: a comma becomes a full stop at once, a 13th character is cut.
    auto type = [&](const std::wstring& text) {
        // setText alone is not relied on to notify the dialog; the change event is sent by hand
        // with the same text, as typing would cause it.
        d->nameEdit()->setText(text);
        d->nameEdit()->sendEvent(new kgui::EditEvent(kgui::EV_EDIT_CHANGED, d->nameEdit(), d, text));
        frame();
    };
    type(L"ab,c");
    EXPECT_EQ(c.scoreName, "ab.c");
    EXPECT_EQ(d->nameEdit()->getText(), L"ab.c");
    type(L"abcdefghijklm");
    EXPECT_EQ(c.scoreName, "abcdefghijkl");

    d->resolutionList()->selectAt(1);
    frame();
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 600);

    // What the dialog wrote reads back through the file.
    ASSERT_TRUE(c.save());
    // The relative path works because the fixture changed into the run directory. Each expected
    // line includes its newline, so a longer value such as 1280 cannot pass for 128.
    std::ifstream in("config");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"resolution=800x600\n", "scorename=abcdefghijkl\n", "bgm_volume=128\n", "se_volume=0\n",
                             "bloom=0.000000\n", "vsync=0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    d->close();
    frame();
    EXPECT_EQ(ConfigDialog::current(), nullptr);
}

TEST_F(ScreensTest, RecordDialogListsPlaysAndDeletes) {
    makeReplay("record/a.dat", "mode 2\nstage 3\nscore 4200\nsession alice\nright*3700\n");
    makeReplay("record/b.dat", "version 104\nsession bob\nnone*10\n");
    makeReplay("record/c.dat", "mode 0\nstage 0\nscore 7\nsession carol\nnone*60\n");
    auto* d = new RecordDialog(TitlePanel::current());
    frame();
    kgui::List* list = d->getList();
    ASSERT_EQ(list->getItemCount(), 2) << "the version-104 file is skipped";
    // The item text is session, mode name, stage and score: mode 2 reads "heavy", mode 0 "light",
    // and stage 0 "all".
    EXPECT_EQ(list->getItem(0)->getText(), L"alice heavy 3 4200");
    EXPECT_EQ(list->getItem(1)->getText(), L"carol light all 7");

    // delete: cancel keeps, OK removes file and item
    list->selectAt(1);
    buttonOf(d, 133)->up();
    frame();
    auto* confirm = dynamic_cast<kgui::ConfirmDialog*>(d->findChild(134));
    ASSERT_NE(confirm, nullptr);
    confirm->getCancelButton()->up();
    frame();
    frame();
    EXPECT_EQ(list->getItemCount(), 2);
    EXPECT_TRUE(std::filesystem::exists("record/c.dat"));
    buttonOf(d, 133)->up();
    frame();
    // The second press opens a new confirmation, so it is looked up again; the earlier pointer
    // belongs to the one already answered.
    confirm = dynamic_cast<kgui::ConfirmDialog*>(d->findChild(134));
    ASSERT_NE(confirm, nullptr);
    confirm->getOkButton()->up();
    frame();
    frame();
    EXPECT_EQ(list->getItemCount(), 1);
    EXPECT_FALSE(std::filesystem::exists("record/c.dat"));

    // A replay whose words are cut off: listed, but playing it shows the
    // error and brings the title back.
    {
        // header, one session "dave" that promises 20000 words and holds 10
        gzFile out = gzopen("record/d.dat", "wb");
        ASSERT_NE(out, nullptr);
        // The closing 4 is the length of "dave", which follows without a terminating zero.
        const int32_t head[] = {105, 1, 0, 1, 0, 0, 60, 1, 4};
        gzwrite(out, head, sizeof head);
        gzwrite(out, "dave", 4);
        const int32_t words = 20000;
        gzwrite(out, &words, sizeof words);
        const uint16_t some[10] = {};
        gzwrite(out, some, sizeof some);
        gzclose(out);
    }
    // The dialog listed the directory before d.dat existed, so it has to be filled again. The item
    // is then searched by name rather than assumed to be at a fixed index.
    d->fill();
    int damaged = -1;
    for (int i = 0; i < list->getItemCount(); ++i)
        if (list->getItem(i)->getText().find(L"dave") == 0) damaged = i;
    ASSERT_GE(damaged, 0);
    list->selectAt(damaged);
    buttonOf(d, 131)->up();
    testing::internal::CaptureStderr();
    // The fade must first be seen to begin: waiting only for its absence would succeed at once,
    // before the replay was even opened.
    ASSERT_TRUE(framesUntil([] { return FadeoutWindow::current() != nullptr; }, 10));
    ASSERT_TRUE(framesUntil([] { return FadeoutWindow::current() == nullptr; }, 200));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("不正な形式のリプレイデータです。"), std::string::npos) << err;
    frame();
    EXPECT_NE(TitlePanel::current(), nullptr);
    EXPECT_EQ(getGame(), nullptr);
}

TEST_F(ScreensTest, StartDialogShowsWhatTheClearFlagsAllow) {
    // Bit n stands for stage n + 1: 0x05 is bits 0 and 2, so stages 1 and 3; 0x0F is stages 1 to
    // 4; 0x1F is all five. Excess depends on heavy's flags and future on excess's own, so future
    // can show while excess is hidden.
    IClearFlag* flags = app->getClearFlag();
    *flags->getFlag(1) = 0x05;   // normal: stages 1 and 3
    *flags->getFlag(2) = 0x0F;   // heavy: not all five, so no excess
    *flags->getFlag(3) = 0x1F;
    auto* d = new StartDialog(TitlePanel::current());
    frame();
    EXPECT_NE(d->modeToggle(2), nullptr);
    EXPECT_EQ(d->modeToggle(3), nullptr);
    EXPECT_NE(d->modeToggle(4), nullptr) << "excess cleared: future shown";
    EXPECT_NE(d->stageToggle(1), nullptr);
    EXPECT_EQ(d->stageToggle(2), nullptr);
    EXPECT_NE(d->stageToggle(3), nullptr);
    d->stageToggle(3)->toggle();
    frame();
    EXPECT_EQ(d->getRecord().startStage, 3);
    // Choosing a mode replaces the stage toggles, so they are fetched from the dialog anew after
    // each change instead of being kept in a variable.
    d->modeToggle(2)->toggle();   // heavy: stages 1-4
    frame();
    EXPECT_EQ(d->getRecord().level, 2);
    EXPECT_NE(d->stageToggle(4), nullptr);
    EXPECT_EQ(d->stageToggle(5), nullptr);
    // A second toggle() would switch the button off by itself; the dialog has to switch it back
    // on, since one mode must remain chosen.
    d->modeToggle(2)->toggle();   // pressed again: stays on
    frame();
    EXPECT_EQ(d->modeToggle(2)->getState(), 1);
    EXPECT_EQ(d->modeToggle(1)->getState(), 0);
    *flags->getFlag(0) = 0;
    d->modeToggle(0)->toggle();   // light: no stage cleared
    frame();
    // Stage 0 needs no clear bit, so it remains as the choice when the flags are empty.
    EXPECT_EQ(d->getRecord().startStage, 0);
    EXPECT_EQ(d->stageToggle(0)->getState(), 1);
}

TEST(ChatText, MessagesAndConversions) {
    // The input is 72 characters long and is cut to 63: the 60 x's, "it" and the first apostrophe,
    // which becomes a double quote.
    const std::string line = std::string(60, 'x') + "it's ok'";
    const ControlMessage m = makeChatMessage(line + "tail");
    EXPECT_EQ(m.code, ControlMessage::Chat);
    EXPECT_EQ(m.text.size(), 63u);
    EXPECT_EQ(m.text, std::string(60, 'x') + "it\"");
    EXPECT_EQ(toNarrow(toWide("タイトル画面")), "タイトル画面");
    EXPECT_EQ(toWide("\xff\xfe"), L"") << "not convertible";
}

TEST(RankingValue, ScoreAndContinues) {
    // The score loses its fraction, is multiplied by ten and takes the continues, at most 9, as
    // its last digit: 57 * 10 + 9 = 579. Without the truncation it would be 588.
    EXPECT_EQ(rankingValue(57.9, 12), 579);
    EXPECT_EQ(rankingValue(57, 3), 573);
    EXPECT_EQ(rankingValue(12.9, 3), 123);
    // 3e8 * 10 + 9 exceeds INT32_MAX. 1e300 fits no integer type, so the limit must apply before
    // the conversion from double, which would otherwise be undefined.
    EXPECT_EQ(rankingValue(3e8, 9), INT32_MAX) << "clamped, not wrapped";
    EXPECT_EQ(rankingValue(1e300, 0), INT32_MAX);
}

} // namespace
} // namespace screenstest
