/*
 * Runs the settings menu as a state machine over pages. Init loads the description into two
 * copies, builds the pages from one, and reads the settings file into both, so a later comparison
 * shows what the operator changed. Each Update lets the current page run and then acts on the
 * action it left: open another page, go back, or ask a question. Pages left behind wait on a
 * stack, and answers travel back through it. Quit just requests the scene change; writing,
 * uploading and freeing happen in Exit.
 */
#include "opmenu/sc_testmode.h"

#include <cstdio>

#include "arcade/io/desktop_cabinet.h"
#include "arcade/net/orbsys_message.h"
#include "arcade/net/orbsys_message_manager.h"
#include "kesh/input/cabinet.h"
#include "opmenu/settings_file.h"

namespace {

// Smallest power of two that is not below v, capped at 1024: 640 gives 1024 and 480 gives 512.
int fitSize(int v) {
  int s = 1;
  while (s < v && s < 1024) s <<= 1;
  return s;
}

const char* const kSaveQuestion = "設定が変更されています。保存して終了しますか？";

}  // namespace

SC_TestMode::SC_TestMode(int sceneId, VnInterfaceBaseType* itf) : VnQTestModeSceneBase(sceneId, itf) {}

// Exit may have run already; its exited_ flag turns this second call into a no-op.
SC_TestMode::~SC_TestMode() { Exit(); }

// Null when the scene's interface is absent or of another type, so Init and Draw test it before
// use.
JhInterface2D* SC_TestMode::Itf() const { return dynamic_cast<JhInterface2D*>(Interface()); }

// Returns true even when the description cannot be read: the failure goes into startError_, no
// page is built, and Draw shows the text until the test switch leaves.
bool SC_TestMode::Init() {
  if (descriptionPath.empty()) descriptionPath = OpMenuExeDirectory() + "testMode.ini";
  if (settingsPath.empty()) settingsPath = SettingsFilePath();
  std::vector<std::string> cuts;
  // Both copies come from the same file, so sections and keys have the same order in each; the
  // loops below and DescriptionsDiffer pair them by index.
  if (!edited_.Load(descriptionPath, &cuts) || !loaded_.Load(descriptionPath)) {
    startError_ = "ERROR: " + descriptionPath + " cannot be read";
    edited_.sections.clear();
    loaded_.sections.clear();
  }
  for (const std::string& c : cuts) VnDebugOutput(c.c_str());

  JhInterface2D* itf = Itf();
  if (itf && itf->GetDevice() && itf->window) {
    const MenuKey* font = edited_.FindKey("System", "Font");
    // The string must outlive Create, because p.faceName points into it.
    std::string face = font && !font->value.empty() ? font->value.substr(0, 31) : "Courier";
    const int w = itf->baseSize ? itf->baseSize[0] : 640, h = itf->baseSize ? itf->baseSize[1] : 480;
    auto t = std::make_unique<KdxgFontTextTexture>();
    KdxgFontTextCreateParam p;
    p.window = &itf->window->DeviceWindow();
    p.device = itf->GetDevice();
    p.width = fitSize(w);
    p.height = fitSize(h);
    p.fontHeight = 16;
    p.charExtra = 2;
    p.reserved = 2;
    p.faceName = face.c_str();
    // On failure texture_ stays empty and the menu goes on with a MenuText that has no texture.
    if (t->Create(p)) {
      t->SetTextColor(kMenuWhite);
      t->SetBackColor(0x202020);
      t->SetOutlineWidths(0, 0, 0, 2);
      t->SetOutlineColor(0x202020);
      t->DrawText(100, 100, "TEST", false, false);
      t->TransferToTexture(0);
      texture_ = std::move(t);
      if (KdxgLSpriteCtrl* sprites = itf->GetLSpriteCtrl()) {
        KdxgS2Type s;
        s.Init(0);
        s.kind = 1;
        s.texture = texture_->GetTexture();
        s.group = 0;
        s.x = 0;
        // Offsets the sprite by the height difference: a 512 high texture on a 480 high screen
        // gives y = -32.
        s.y = static_cast<float>(h - texture_->GetHeight());
        sprite_ = sprites->CreateSprite(s);
        hasSprite_ = sprite_.IsValid();
      }
    } else {
      std::fprintf(stderr, "VnQTestMode: the text texture could not be made\n");
    }
  }
  // Has to precede prvCreateMenu, since the pages keep the address of text_.
  text_ = MenuText(texture_.get());

  if (startError_.empty()) prvCreateMenu();
  // Keys of a section that became no page have no defaults: they are neither
  // read, written, compared nor reset.
  for (size_t i = 0; i < edited_.sections.size(); ++i)
    if (!FindPage(edited_.sections[i].name)) {
      edited_.sections[i].keys.clear();
      if (i < loaded_.sections.size()) loaded_.sections[i].keys.clear();
    }
  // The loaded copy gets the same defaults the pages gave the edited one, so
  // that only the operator's changes count as changes.
  for (size_t i = 0; i < edited_.sections.size() && i < loaded_.sections.size(); ++i)
    for (size_t j = 0; j < edited_.sections[i].keys.size() && j < loaded_.sections[i].keys.size(); ++j) {
      const MenuKey& e = edited_.sections[i].keys[j];
      MenuKey& l = loaded_.sections[i].keys[j];
      l.current = e.current, l.saved = e.saved, l.def = e.def;
    }
  // Read after the defaults are in place, so the file's values replace them; with no file both
  // copies keep equal defaults and nothing counts as changed.
  ReadSettingsFile(edited_, settingsPath);
  ReadSettingsFile(loaded_, settingsPath);
  // The front page is the top menu, which prvCreateMenu pushes first; an empty list means that its
  // section was missing.
  current_ = pages_.empty() ? nullptr : pages_.front();
  if (!current_ && startError_.empty()) startError_ = "ERROR: " + descriptionPath + " has no [TopMenu]";
  if (!startError_.empty()) std::fprintf(stderr, "VnQTestMode: %s\n", startError_.c_str());
  saveAsked_ = saveChosen_ = false;
  savePage_ = nullptr;
  return true;
}

// Builds the top menu, then one page for each value in the TopMenu section; a value serves as the
// section name to build from. CabinetTests gets the first chance at a name, and a plain MenuBase
// is made when it returns none.
void SC_TestMode::prvCreateMenu() {
  JhInterface2D* itf = Itf();
  tests_.LoadBanks(itf, edited_);
  MenuSection* top = edited_.FindSection("TopMenu");
  if (!top) {
    VnDebugOutput("ERROR:prvCreateMenu\n");
    return;
  }
  auto* topMenu = new TopMenu;
  topMenu->Init(itf, &text_);
  topMenu->CreateMenu(edited_, "TopMenu");
  pages_.push_back(topMenu);
  for (const MenuKey& k : top->keys) {
    const std::string& name = k.value;
    bool failed = false;
    PageBase* p = tests_.CreatePage(name, itf, &text_, edited_, failed);
    if (!p) {
      const bool testPage = name == "MONITOR TEST" || name == "SWITCH TEST" || name == "SOUND SETTING";
      if (testPage && !edited_.FindSection(name)) continue;  // not built: its link leads nowhere
      auto* m = new MenuBase;
      m->Init(itf, &text_);
      failed = !m->CreateMenu(edited_, name);
      p = m;
    }
    // The first page that fails ends the loop; those pushed before it stay, and the question page
    // is still added.
    if (failed) {
      delete p;
      VnDebugOutput("ERROR:SC_TestMode::prvCreateMenu\n");
      break;
    }
    pages_.push_back(p);
  }
  question_ = new YesNoPage;
  question_->Init(itf, &text_);
  // pages_ owns the question page and Exit frees it from there; question_ is a second pointer to
  // it.
  pages_.push_back(question_);
}

// The first page with the name wins; null when there is none, which OpenPage treats as a dead
// link.
PageBase* SC_TestMode::FindPage(const std::string& name) const {
  for (PageBase* p : pages_)
    if (p->GetName() == name) return p;
  return nullptr;
}

void SC_TestMode::Update(VnChangeSceneParam<int>& change) {
  // Without a ready cabinet I/O no switch reads: the way out still works.
  const bool escape = DeskEscapePressed();
  const bool test = CabinetTestSwitchSeen();
  // Detects the press, not the hold: testSeen_ starts true, so a switch held on entry must be
  // released and pressed again to count.
  const bool testPressed = test && !testSeen_;
  testSeen_ = test;
  ioReady_ = CabinetIOReady();
  if (!ioReady_ && (testPressed || escape)) {
    if (DescriptionsDiffer(edited_, loaded_))
      std::fprintf(stderr, "VnQTestMode: left while the cabinet I/O was not ready; changes not saved\n");
    Quit(change);
    return;
  }
  // No page exists after a start error, so the test switch is read here directly.
  if (!current_) {
    if (Interface() && Interface()->IsTestSwitchPressed()) Quit(change);
    return;
  }
  current_->Update(Itf(), edited_);
  switch (current_->action) {
    case PageBase::OpenTarget: OpenPage(current_->target); break;
    case PageBase::Back: GoBack(change); break;
    case PageBase::AskMessage:
      // The asking page goes on the stack so that GoBack can return to it with the answer.
      stack_.push_back(current_);
      Ask(current_->message);
      break;
    default: break;
  }
}

void SC_TestMode::OpenPage(const std::string& name) {
  PageBase* next = FindPage(name);
  if (!next || next == current_ || next == question_) {
    // A link to no page: stay.
    VnDebugOutput(("ERROR:SC_TestMode::OpenPage " + name + "\n").c_str());
    // Without this the same request would still be set after the next Update.
    current_->action = PageBase::None;
    return;
  }
  current_->OnBeforeLeave();
  // The page left keeps its OpenTarget action while it waits; GoBack clears it by calling Open on
  // return.
  stack_.push_back(current_);
  current_->OnLeave();
  current_ = next;
  current_->Open();
  current_->ResetCursor();
  current_->OnEnter();
}

// The caller must first push the page that is to receive the answer. The selection is not touched
// here: it is No from the start and GoBack resets it after each question.
void SC_TestMode::Ask(const std::string& message) {
  current_ = question_;
  question_->message = message;
  question_->Open();
}

// Pushes a receiver page under the question. After the answer GoBack makes it current, its Update
// asks for Back, and GoBack, now with an empty stack and saveAsked_ set, calls Quit, which takes
// the answer.
void SC_TestMode::AskSave() {
  savePage_ = new SaveMenu;
  savePage_->Init(Itf(), &text_);
  stack_.push_back(savePage_);
  Ask(kSaveQuestion);
  // Must follow Ask and applies to this question alone, as the others start on No.
  question_->selection = YesNoPage::Yes;
  saveAsked_ = true;
}

void SC_TestMode::GoBack(VnChangeSceneParam<int>& change) {
  // Empty stack means the operator is leaving the menu; saveAsked_ keeps the save question from
  // coming a second time.
  if (stack_.empty()) {
    if (!saveAsked_ && DescriptionsDiffer(edited_, loaded_))
      AskSave();
    else
      Quit(change);
    return;
  }
  const bool fromQuestion = current_ == question_;
  // Read before ResetCursor below, which sets the selection back to No.
  const bool yes = question_->selection == YesNoPage::Yes;
  current_->OnLeave();
  current_->OnBeforeLeave();
  current_->ResetCursor();
  current_ = stack_.back();
  stack_.pop_back();
  current_->OnEnter();
  if (fromQuestion) {
    current_->answerReady = true;
    current_->answer = yes;
  }
  // Clears the action that made this page leave, or it would be carried out again.
  current_->Open();
}

void SC_TestMode::Quit(VnChangeSceneParam<int>& change) {
  // The answer counts only when the receiver page is the one quitting; Exit acts on saveChosen_.
  if (current_ && current_ == savePage_) saveChosen_ = savePage_->answer;
  change.nextScene = -1;
  if (change.fade) change.fade->Setup(0, 0, 0, 16, 16);
  if (current_) current_->Open();
}

void SC_TestMode::Draw() {
  text_.Begin();
  if (current_) {
    current_->Draw();
  } else if (!startError_.empty()) {
    text_.SetColor(kMenuRed);
    text_.Draw(48, 96, startError_);
    text_.SetColor(kMenuWhite);
    text_.Draw(48, 128, "TEST SWITCH TO EXIT");
  }
  if (!ioReady_) {
    text_.SetColor(kMenuRed);
    text_.Draw(48, 440, "CABINET I/O NOT READY");
    text_.SetColor(kMenuWhite);
    text_.Draw(48, 456, DesktopCabinet::Instance() ? "TEST SWITCH OR ESC TO EXIT" : "TEST SWITCH TO EXIT");
  }
  // Closes the frame's text before the sprite that shows the texture is drawn.
  text_.End();
  JhInterface2D* itf = Itf();
  if (KdxgLSpriteCtrl* sprites = itf && hasSprite_ ? itf->GetLSpriteCtrl() : nullptr) {
    sprites->BeginDraw();
    sprites->DrawSprites(true, 0);
    sprites->EndDraw();
  }
}

// Sends the file at settingsPath, so it must already be written. Gives up quietly unless the
// manager is certified and the file can be read.
void SC_TestMode::Upload() {
  OrbsysMessageManager* m = OrbsysMessageManager::Instance();
  if (!m || m->GetState() != OrbsysMessageManager::kCertified) return;
  std::shared_ptr<OrbsysMessageForUploadConfig> msg = OrbsysMessageForUploadConfig::Create();
  if (!msg || !msg->ReadFile(settingsPath.c_str())) return;
  m->AddMessage(msg);
  // Bounded: the menu ends even when the service never answers.
  VnClock& clock = VnGetClock();
  const uint32_t start = clock.Now();
  // Blocks the caller for up to uploadWaitMs, 15 seconds by default, and keeps polling the cabinet
  // I/O meanwhile.
  while (!msg->IsDone() && clock.Now() - start < uploadWaitMs) {
    PollCabinetIO();
    clock.Sleep(16);
  }
  uploaded = msg->IsDone();
  if (!uploaded) std::fprintf(stderr, "VnQTestMode: the settings upload got no reply\n");
}

void SC_TestMode::Exit() {
  if (exited_) return;
  exited_ = true;
  // Saving comes first because it needs edited_ as the pages left it.
  if (saveChosen_) {
    if (WriteSettingsFile(edited_, settingsPath)) {
      written = 1;
      Upload();
    } else {
      written = -1;
      std::fprintf(stderr, "VnQTestMode: %s could not be written; nothing uploaded\n", settingsPath.c_str());
    }
  }
  // Freed separately, since this page is never put into pages_; stack_ merely borrows its
  // pointers.
  delete savePage_;
  savePage_ = nullptr;
  for (PageBase* p : pages_) delete p;
  pages_.clear();
  stack_.clear();
  current_ = question_ = nullptr;
  tests_.Release();
  JhInterface2D* itf = Itf();
  // The sprite refers to the texture, so it is released before the texture is destroyed.
  if (hasSprite_ && itf && itf->GetLSpriteCtrl()) itf->GetLSpriteCtrl()->ReleaseGroup(0);
  hasSprite_ = false;
  texture_.reset();
  // Drops the pointer to the texture just freed.
  text_ = MenuText();
}
