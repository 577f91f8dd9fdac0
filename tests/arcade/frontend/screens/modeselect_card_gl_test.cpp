// Mode select with a certified service at the start press: the card screen
// runs in its card step, and the course cursor waits for it to finish.
#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/screens/scene_card.h"
#include "arcade/frontend/screens/scene_modeselect.h"
#include "arcade/io/cabinet_io_link.h"
#include "tests/game/frame/screens/fixture.h"

namespace screenstest {
namespace {

using namespace strivalon;

class ModeSelectCardTest : public ScreensTest {};

TEST_F(ModeSelectCardTest, CourseWaitsForTheCardScreen) {
  IOrbIO* const io = GetCabinetIOLink().io;
  GetCabinetIOLink().io = nullptr;  // no reader: the read ends as not connected
  GetArcadeSystem()->cardUsedForPlay = true;
  SceneModeSelect* ms = SceneModeSelect::Create(TitlePanel::current());
  ASSERT_NE(ms, nullptr);
  ASSERT_NE(ms->Card(), nullptr);
  bool waited = false, errorShown = false;
  ASSERT_TRUE(framesUntil([&] {
    if (ms->State() == 5 && ms->Card()->IsBusy()) waited = true;
    if (ms->Card()->Message() == 25) errorShown = true;
    return ms->State() == 7;
  }, 3000));
  EXPECT_TRUE(waited);
  EXPECT_TRUE(errorShown);
  EXPECT_FALSE(ms->Card()->IsBusy());
  GetCabinetIOLink().io = io;
}

}  // namespace
}  // namespace screenstest
