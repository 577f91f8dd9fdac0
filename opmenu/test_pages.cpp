/*
 * Runs the monitor, switch and sound test pages and owns the two sound banks behind the last one.
 * CabinetTests::LoadBanks has to run before CreatePage, because the sound page borrows plain
 * pointers to the banks. Each page then takes its input or entries, draws through the shared
 * MenuText, and the monitor and switch pages report leaving by setting action to Back.
 */
#include "opmenu/test_pages.h"

#include "System/Base/vn_interface_kesh2d.h"
#include "System/Base/vn_system.h"
#include "kesh/graphics/text_texture.h"

namespace {
constexpr uint32_t kOutline = 0x202020, kMonitorOutline = 0x080808;
}  // namespace

// ---- Monitor test ----

bool MonitorTest::Init(JhInterface2D* i, MenuText* t) {
  Release();
  picture = MonitorPictures::Grid;
  action = None;
  itf = i;
  text = t;
  // the pictures fit the base screen the scene draws into
  int w = 640, h = 480;
  if (i && i->baseSize) w = i->baseSize[0], h = i->baseSize[1];
  return pictures.Build(i ? i->GetDevice() : nullptr, w, h);
}

void MonitorTest::UpdateWith(const MenuInputs& in) {
  // Button 1 wins when both are pressed in the same update; the test switch is then ignored. The
  // modulo leads from the last picture back to the first.
  if (in.pressed(MenuInputs::Button1))
    picture = (picture + 1) % MonitorPictures::Count;
  else if (in.pressed(MenuInputs::Test))
    action = Back;
}

void MonitorTest::Draw() {
  pictures.Draw(picture);
  if (!text) return;
  text->SetOutlineColor(kMonitorOutline);
  // White text would vanish on the white picture, so the lines take the selected colour there.
  text->SetColor(picture == MonitorPictures::White ? kMenuSelected : kMenuWhite);
  text->Draw(240, 32, "  -MONITOR TEST-   ");
  text->Draw(176, 224, "TEST SWITCH TO EXIT");
  text->SetColor(kMenuWhite);
  text->SetOutlineColor(kOutline);
}

// ---- Switch test ----

bool SwitchTest::Init(JhInterface2D* i, MenuText* t) {
  Release();
  action = None;
  itf = i;
  text = t;
  return true;
}

void SwitchTest::UpdateWith(const MenuInputs& in) {
  view.Read(in);
  // Tests the held level, not the press, so a switch already down at the first update leaves at
  // once.
  if (in.held(MenuInputs::Test)) action = Back;
}

bool SwitchTest::CreateMenu(MenuDescription& desc, const std::string& section) {
  view.Configure([&](const std::string& key, std::string& value) {
    const MenuKey* k = desc.FindKey(section, key);
    if (k) value = k->value;
    return k != nullptr;
  });
  return true;
}

// ---- Sound test ----

void SoundTest::OnEnter() {
  if (bgm) bgm->Play();
}

void SoundTest::OnLeave() {
  // Either Stop reaches all sounds of its players; the banks are called separately because each
  // may be absent.
  if (bgm) bgm->Stop();
  if (se) se->Stop();
}

void SoundTest::ApplyVolumes(JhInterface2D* i, bool changed) {
  MenuBase::ApplyVolumes(i, changed);
  if (changed && se) se->Play();
}

void SoundTest::Draw() {
  MenuBase::Draw();
  if (!text) return;
  int y = 384;
  for (const SoundTestBank* b : {bgm, se})
    if (b && !b->Error().empty()) {
      text->SetColor(kMenuRed);
      text->Draw(64, y, b->Error());
      y += 16;
    }
  text->SetColor(kMenuWhite);
}

// ---- The pages and banks of the scene ----

void CabinetTests::LoadBanks(JhInterface2D* itf, MenuDescription& desc) {
  Release();
  SoundTestValue v;
  if (const MenuKey* k = desc.FindKey("System", "BgmTest"))
    if (ConvertSoundTestKey(k->value, v)) {
      // The bank object is kept even when its load fails, so that SoundTest::Draw can show its
      // error.
      bgm.reset(new SoundTestBank);
      bgm->Load(itf, SoundTestBank::Bgm, v.file.c_str(), v.index);
    }
  if (const MenuKey* k = desc.FindKey("System", "SETest"))
    if (ConvertSoundTestKey(k->value, v)) {
      se.reset(new SoundTestBank);
      se->Load(itf, SoundTestBank::Se, v.file.c_str(), v.index);
    }
}

PageBase* CabinetTests::CreatePage(const std::string& name, JhInterface2D* itf, MenuText* text, MenuDescription& desc,
                                   bool& failed) {
  failed = false;
  if (name == "MONITOR TEST") {
    auto* p = new MonitorTest;
    // without pictures the page still shows its text and leaves
    if (!p->Init(itf, text)) VnDebugOutput("ERROR:MonitorTest::Init\n");
    return p;
  }
  if (name == "SWITCH TEST") {
    auto* p = new SwitchTest;
    p->Init(itf, text);
    failed = !p->CreateMenu(desc, name);
    return p;
  }
  if (name == "SOUND SETTING") {
    auto* p = new SoundTest;
    p->Init(itf, text);
    // The page does not own the banks: releasing or reloading them while it exists would leave
    // these pointers dangling.
    p->bgm = bgm.get();
    p->se = se.get();
    failed = !p->CreateMenu(desc, name);
    return p;
  }
  return nullptr;
}

void CabinetTests::Release() {
  bgm.reset();
  se.reset();
}
