/*
 * Runs the card screen: it prompts for a card, starts an RFID read, posts requests about the card
 * and leads the player through the reissue, use, registration and name questions. Update is a
 * state machine on state_ that advances when the layout reaches a label, a reply arrives or the
 * selector has decided. OnReadResult and UpdateSelector leave flags that Update polls. Send stores
 * the step to take on success in next_, and the wait methods pass it to RunNext. The ways out meet
 * in Finish, which plays the closing animation before the instances are released.
 */
#include "arcade/frontend/screens/scene_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/frontend/sprites/sheet_names.h"
#include "arcade/io/cabinet_io_link.h"

namespace {

// The order must match the label enum of CardLayout: Ready uses the position here as the label's
// id, and RealCardLayout indexes the frame table with the enum value.
const char* const kLabelNames[CardLayout::kLabelCount] = {
    "SET_CARD_START", "SET_CARD_IN", "SET_CARD_OUT", "SET_CARD_END", "ACCESS_CARD_START", "ACCESS_CARD_IN",
    "ACCESS_CARD_OUT", "ACCESS_CARD_END", "USE_CARD_START", "USE_CARD_IN", "USE_CARD_OUT", "USE_CARD_END",
    "REISSUE_CARD_START", "REISSUE_CARD_IN", "REISSUE_CARD_OUT", "REISSUE_CARD_END", "REGISTER_CARD_START",
    "REGISTER_CARD_IN", "REGISTER_CARD_OUT", "REGISTER_CARD_END", "ERROR_CARD_START", "ERROR_CARD_IN",
    "ERROR_CARD_OUT", "ERROR_CARD_END", "SELECT_YES_START", "SELECT_YES_IN", "SELECT_YES_OUT", "SELECT_YES_END",
    "SELECT_NO_START", "SELECT_NO_IN", "SELECT_NO_OUT", "SELECT_NO_END", "SELECT_TO_YES_START",
    "SELECT_TO_YES_END", "SELECT_TO_NO_START", "SELECT_TO_NO_END", "CARD_BASE_OUT", "CARD_BASE_END",
    "NETWORK_ERROR_START", "NETWORK_ERROR_IN", "NETWORK_ERROR_OUT", "NETWORK_ERROR_END", "CARD_MSG_START",
    "CARD_MSG_IN", "CARD_MSG_OUT", "CARD_MSG_END"};

// Messages: cells of "card_infos".
enum {
  kNotAvailable = 0, kReissue = 4, kUseThis = 5, kRegist = 7, kNetworkErrorMsg = 10, kServerErrorMsg = 11,
  kCardUsed = 13, kRegisterName = 14, kChangeName = 24, kCardError = 25
};

// kStartBit and kButton1 are both 0x10 but belong to different masks: the first tests
// ArcadeInput::buttons, the second the menu mask.
constexpr uint32_t kStartBit = 1u << 4;
constexpr uint32_t kLeft = 0x04, kRight = 0x08, kButton1 = 0x10;

PlayCardRecord* cardRecord() {
  ArcadeSystem* s = GetArcadeSystem();
  return s ? &s->card : nullptr;
}

// The pointer leads into the record's own string, so it must not be kept across a reset or a
// change of the card.
const char* cardId() {
  PlayCardRecord* c = cardRecord();
  return c ? c->cardIdText.c_str() : "";
}

}  // namespace

// The player of "card.ldt": the pulsing cursor and the message cell at its mark.
class SceneCardJlimpl : public JlLayoutImpl {
 public:
  static constexpr int kCells = 26;
  SceneCardJlimpl() {
    sheet_ = FindArcadeTexture("card_infos");
    BindSpriteCells(kCardCells, cells_, sheet_);
  }
  // While a message is shown, the cursor is drawn from a copy whose corner alphas are replaced by
  // the pulse value. The message cell is drawn after the mark and takes the mark's position and
  // alpha, so it moves and fades with the layout.
  void DrawPrim(const ly::LYPRIM& prim, float x, float y) override {
    const char* name = PrimName(prim);
    if (name && message >= 0 && cursorFade && std::strcmp(name, "cursor") == 0) {
      ly::LYPRIM p = prim;
      const uint8_t a = static_cast<uint8_t>(std::clamp(cursorAlpha, 0.0f, 1.0f) * 255.0f);
      for (ly::LYCORNER& c : p.corners) c.a = a;
      JlLayoutImpl::DrawPrim(p, x, y);
      return;
    }
    JlLayoutImpl::DrawPrim(prim, x, y);
    if (name && message >= 0 && message < kCells && std::strcmp(name, "NO_TEX_msg_pos") == 0 && cells_[message])
      DrawSpriteCell(sheet_, cells_[message], prim.translation[0] + x, prim.translation[1] + y, prim.alpha / 255.0f);
  }
  int message = -1;
  float cursorAlpha = 1;
  bool cursorFade = true;

 private:
  const ArcadeTexture* sheet_ = nullptr;
  const ArcadeCell* cells_[kCells] = {};
};

// The real instances: two of one player of "card.ldt".
struct SceneCard::Real : SceneJllayoutBase {
  SceneCardJlimpl* impl = nullptr;
  void SetPlayer(JlLayoutImpl* p) { player_.reset(p); }
  int32_t frames[CardLayout::kLabelCount] = {};
  bool labelsRead = false;
  // Labels can be read once the player is ready, and this is done a single time; the entry with a
  // null name ends the list. Until this returns true the frame table holds zeros, so Start must
  // wait for it.
  bool Ready() {
    if (!labelsRead && PlayerReady()) {
      LayoutLabel list[CardLayout::kLabelCount + 1];
      for (int i = 0; i < CardLayout::kLabelCount; ++i) list[i] = {kLabelNames[i], i};
      list[CardLayout::kLabelCount] = {nullptr, 0};
      ReadLabels(list, frames);
      labelsRead = true;
    }
    return labelsRead;
  }
};

namespace {

// One playing instance of the layout. The main and selector objects share the player and the frame
// table but keep separate instances, so each can be jumped and held by itself. base_ and frames_
// are borrowed from Real, which must outlive this object.
class RealCardLayout : public CardLayout {
 public:
  explicit RealCardLayout(SceneJllayoutBase* base, int32_t* frames, std::function<bool()> ready)
      : base_(base), frames_(frames), ready_(std::move(ready)) {}
  ~RealCardLayout() override { Release(); }
  bool Ready() override { return ready_(); }
  void Start() override {
    Release();
    obj_ = base_->StartLayout();
  }
  void Release() override { ReleaseInstance(obj_); }
  // False before Start, so a state waiting for a label stays where it is.
  bool At(int label) const override { return obj_ && obj_->IsAtFrame(frames_[label]); }
  void Jump(int label) override {
    if (obj_) obj_->SetFrame(static_cast<float>(frames_[label]));
  }
  void Hold(bool on) override {
    if (obj_) obj_->Pause(on);
  }

 private:
  SceneJllayoutBase* base_;
  int32_t* frames_;
  std::function<bool()> ready_;
  JlLayoutObj* obj_ = nullptr;
};

}  // namespace

SceneCard::SceneCard() : real_(new Real) {
  real_->impl = new (std::nothrow) SceneCardJlimpl;
  // If the special player can't be allocated, the plain one still shows the layout, but without
  // message cells or cursor pulse; Draw checks impl for this.
  if (real_->impl)
    real_->SetPlayer(real_->impl);
  else
    real_->CreatePlayer();
  real_->LoadLayout("resource/arcade/card", "resource/arcade/card/card.ldt");
  Real* r = real_.get();
  main_.reset(new RealCardLayout(r, r->frames, [r] { return r->Ready(); }));
  selector_.reset(new RealCardLayout(r, r->frames, [r] { return r->Ready(); }));
  ports_.setListener = [](RFIDCallback* l) {
    CabinetIOLink& link = GetCabinetIOLink();
    // An RFID listener that is already registered is left in place.
    if (!link.listener) link.SetRFIDCallback(l);
  };
  ports_.removeListener = [](RFIDCallback* l) { GetCabinetIOLink().RemoveRFIDCallback(l); };
  ports_.startRead = [](uint32_t ms) { return GetCabinetIOLink().StartRFIDRead(ms); };
  ports_.startDown = [] {
    ArcadeInput* in = GetArcadeInput();
    return in && (in->buttons.load() & kStartBit) != 0;
  };
  ports_.menuButtons = [] { return ReadMenuButtons(); };
  // One call moves both instances, since they share the player.
  ports_.advance = [r] { r->AdvancePlayer(); };
  Init();
}

// Takes the layouts and ports from the caller. real_ stays empty here, so Draw skips the layout
// and the ports alone decide about input and the reader.
SceneCard::SceneCard(std::unique_ptr<CardLayout> main, std::unique_ptr<CardLayout> selector, CardScreenPorts ports)
    : main_(std::move(main)), selector_(std::move(selector)), ports_(std::move(ports)) {
  Init();
}

SceneCard::~SceneCard() {
  // The link holds a plain pointer to this object while listening, so it must be removed before
  // destruction.
  if (listening_ && ports_.removeListener) ports_.removeListener(this);
  // Both layouts point into real_ and release their instances through it, so they go first.
  main_.reset();
  selector_.reset();
}

void SceneCard::Init() {
  timer_.x = 660;
  timer_.y = 70;
  timer_.framesLeft = 600;
  timer_.alpha = 0;
  timer_.state = SceneRankingParts::TimerObj::kHidden;
}

// Stores the outcome for states 4 and 5 to pick up; no state changes here. The record is valid
// when both results are 1 and an id block came with them.
void SceneCard::OnReadResult(CabinetIOLink* link, const uint8_t*, const uint8_t idBlock[16]) {
  readDone_ = true;
  if (link) {
    serialResult_ = link->serialResult;
    idResult_ = link->idResult;
  }
  PlayCardRecord* c = cardRecord();
  if (!c) return;
  c->Reset();
  c->valid = serialResult_ == 1 && idResult_ == 1 && idBlock;
  if (idBlock) {
    std::memcpy(c->cardId, idBlock, sizeof c->cardId);
    // The block need not hold a terminating zero, so the length is limited to 16 bytes.
    c->cardIdText.assign(reinterpret_cast<const char*>(idBlock), strnlen(reinterpret_cast<const char*>(idBlock), 16));
  }
  const OperatorSettings* s = GetOperatorSettings();
  // UseQuestion later looks up the best score under this level.
  c->bestLevel = s ? s->difficulty : 1;
  c->bestScore = 0;
  if (!c->valid) c->cardIdText.clear();
}

void SceneCard::ClearCard() {
  if (PlayCardRecord* c = cardRecord()) c->Reset();
}

void SceneCard::Finish() {
  main_->Jump(CardLayout::CARD_BASE_OUT);
  main_->Hold(false);
  state_ = 19;
}

// State 17 holds the message for 60 updates, then state 18 lets it play out and finishes.
// countdown_ counts up here, while StepRegister counts it down.
void SceneCard::ShowMessage(int m) {
  message_ = m;
  main_->Jump(CardLayout::CARD_MSG_START);
  main_->Hold(false);
  state_ = 17;
  countdown_ = 0;
}

// The given state must wait for CARD_MSG_IN and then poll sel_.decided; starting the selector
// clears the previous answer.
void SceneCard::AskWithSelector(int m, int state) {
  message_ = m;
  main_->Jump(CardLayout::CARD_MSG_START);
  main_->Hold(false);
  state_ = state;
  StartSelector();
}

// A refused session or an unavailable card also wipes the record; the server and network errors
// leave it as it is.
void SceneCard::ErrorMessage(int r) {
  switch (r) {
    case OrbsysCardMessage::kSessionRefused: ShowMessage(kCardUsed); ClearCard(); break;
    case OrbsysCardMessage::kNotAvailable: ShowMessage(kNotAvailable); ClearCard(); break;
    case OrbsysCardMessage::kServerError: ShowMessage(kServerErrorMsg); break;
    default: ShowMessage(kNetworkErrorMsg); break;
  }
}

// Starts the access animation and posts one request. Request 515 is awaited by WaitInsert in state
// 16, the others by WaitMessages in state 9. next is what RunNext carries out when the reply is
// good.
void SceneCard::Send(int request, Next next) {
  main_->Jump(CardLayout::ACCESS_CARD_START);
  main_->Hold(false);
  state_ = request == 515 ? 16 : 9;
  waitFrames_ = 0;
  first_ = OrbsysCardMessage::Create();
  second_.reset();
  next_ = next;
  const char* id = cardId();
  switch (request) {
    case 12: OrbsysCardMessage::PostReissueTest(first_, id); break;
    case 13: OrbsysCardMessage::PostReissue(first_, id); break;
    case 259: OrbsysCardMessage::PostCard(first_, id, 0); break;
    case 401: OrbsysCardMessage::PostSessionStart(first_, id, 0); break;
    case 515: OrbsysCardMessage::PostInsert(first_, id, 0); break;
    case 771: OrbsysCardMessage::PostUpdate(first_, id, registerName_.c_str()); break;
    default: break;
  }
}

void SceneCard::SendCardRead() {
  Send(259, Next::UseQuestion);
  // Must come after Send, which clears second_. WaitMessages then needs both replies before the
  // use question is asked.
  second_ = OrbsysCardMessage::Create();
  OrbsysCardMessage::PostCardDetail(second_, cardId(), 0);
}

void SceneCard::RunNext(Next next) {
  switch (next) {
    case Next::ReissueQuestion: AskWithSelector(kReissue, 6); break;
    case Next::CardRead: SendCardRead(); break;
    case Next::UseQuestion: UseQuestion(); break;
    case Next::NameQuestion: NameQuestion(); break;
    case Next::Session: Send(401, Next::NameQuestion); break;
    case Next::SessionThenRegister: Send(401, Next::RegisterA); break;
    case Next::RegisterA: Register("A"); break;
    case Next::Finish:
    case Next::None: Finish(); break;
  }
}

// Combines one or two replies into one result. The second counts once the first is done: first
// done and second waiting means keep waiting, while a first reply of kNotRegistered leads to the
// registration question without waiting for the second.
void SceneCard::WaitMessages() {
  // Jumping back from OUT to IN loops the access animation while the reply is pending.
  if (main_->At(CardLayout::ACCESS_CARD_OUT)) main_->Jump(CardLayout::ACCESS_CARD_IN);
  int r;
  if (!first_ || first_->GetResult() == OrbsysCardMessage::kDone) {
    r = second_ ? second_->GetResult() : 1;
    // A registered card without detail data is no failure; the use question is then asked with the
    // best score already in the record.
    if (r == OrbsysCardMessage::kNotRegistered && first_) r = 1;
  } else {
    r = first_->GetResult();
  }
  // The counter rises only while the result is kWaiting, and Send resets it. At the limit the wait
  // turns into a network error, so the screen can't hang on a lost reply.
  if (r == OrbsysCardMessage::kWaiting && ++waitFrames_ >= kReplyWaitFrames) r = OrbsysCardMessage::kNetworkError;
  switch (r) {
    case OrbsysCardMessage::kWaiting: return;
    case OrbsysCardMessage::kDone: RunNext(next_); return;
    case OrbsysCardMessage::kNotRegistered: AskWithSelector(kRegist, 12); return;
    // With nothing to reissue, the flow goes straight to reading the card data.
    case OrbsysCardMessage::kNoReissue: SendCardRead(); return;
    case OrbsysCardMessage::kSessionGranted: RunNext(next_ == Next::None ? Next::NameQuestion : next_); return;
    default: ErrorMessage(r); return;
  }
}

void SceneCard::WaitInsert() {
  if (main_->At(CardLayout::ACCESS_CARD_OUT)) main_->Jump(CardLayout::ACCESS_CARD_IN);
  int r = first_ ? first_->GetResult() : OrbsysCardMessage::kNetworkError;
  if (r == OrbsysCardMessage::kWaiting && ++waitFrames_ >= kReplyWaitFrames) r = OrbsysCardMessage::kNetworkError;
  if (r == OrbsysCardMessage::kWaiting) return;
  if (r == OrbsysCardMessage::kDone) {
    RunNext(next_);
    return;
  }
  // Other results, such as a refused session, are shown as a network error here, so they don't
  // bring up the used-card message or wipe the record.
  if (r == OrbsysCardMessage::kNotAvailable || r == OrbsysCardMessage::kServerError ||
      r == OrbsysCardMessage::kNetworkError)
    ErrorMessage(r);
  else
    ErrorMessage(OrbsysCardMessage::kNetworkError);
}

// Start and target equal the position, so the row stands still. It begins at alpha 0 and is faded
// in by the step methods. A name longer than three characters is left out, and the row stays
// blank.
void SceneCard::NameRowFor(const std::string& name, float y, int kind) {
  nameRow_.reset(new SceneRankingParts::NameObj);
  nameRow_->kind = kind;
  nameRow_->x = nameRow_->startX = nameRow_->targetX = 364;
  nameRow_->y = nameRow_->startY = nameRow_->targetY = y;
  nameRow_->alpha = 0;
  if (!name.empty() && name.size() <= 3) std::memcpy(nameRow_->name, name.data(), name.size());
}

// Takes the name from the first reply and the score from the second, so it must run before another
// Send replaces them. If the level has no rank, bestScore stays unchanged. The timer is not
// refilled: the remaining time also limits a later read.
void SceneCard::UseQuestion() {
  PlayCardRecord* c = cardRecord();
  if (c && first_) c->name = first_->GetText();
  if (c && second_) {
    auto ranks = second_->GetScoreRanks();
    auto it = ranks.find(c->bestLevel);
    if (it != ranks.end()) c->bestScore = it->second;
  }
  AskWithSelector(kUseThis, 11);
  ask_ = Ask::Use;
  step_ = 0;
  NameRowFor(c ? c->name : std::string(), 282, SceneRankingParts::NameObj::kNameOnly);
  timer_.state = SceneRankingParts::TimerObj::kFadingIn;
}

void SceneCard::NameQuestion() {
  PlayCardRecord* c = cardRecord();
  AskWithSelector(kChangeName, 11);
  ask_ = Ask::Name;
  step_ = 0;
  NameRowFor(c ? c->name : std::string(), 282, SceneRankingParts::NameObj::kNameOnly);
  // 1800 frames are 30 seconds at 60 per second. The refill comes before UpdateSelector runs
  // again, as a timer at zero would force the answer to no.
  timer_.framesLeft = 1800;
  timer_.state = SceneRankingParts::TimerObj::kFadingIn;
}

// Opens the three-letter entry, starting from the given name or from "A" when it is empty. The row
// borrows a plain pointer to nameEntry_, so the entry must live as long as the row draws it.
void SceneCard::Register(const std::string& name) {
  state_ = 15;
  step_ = 0;
  registerName_.clear();
  nameEntry_.reset(new SceneNameEntry);
  NameRowFor(std::string(), 304, SceneRankingParts::NameObj::kEntryOnly);
  nameRow_->entry = nameEntry_.get();
  nameEntry_->Preset(name.empty() ? std::string("A") : name);
  nameEntry_->x = 364;
  nameEntry_->y = 304;
  timer_.framesLeft = 1800;
  timer_.state = SceneRankingParts::TimerObj::kFadingIn;
  message_ = kRegisterName;
  main_->Jump(CardLayout::CARD_MSG_START);
  main_->Hold(false);
}

// Shared by the use and name questions: step 0 fades the row in, step 1 waits for the answer, step
// 2 plays the message out and step 3 acts on ask_ and decision_.
void SceneCard::Step11() {
  switch (step_) {
    case 0:
      if (nameRow_) nameRow_->alpha = std::min(1.0f, nameRow_->alpha + 0.1f);
      if (main_->At(CardLayout::CARD_MSG_IN)) main_->Hold(true), step_ = 1;
      break;
    case 1:
      if (!sel_.decided) break;
      decision_ = sel_.yes;
      main_->Hold(false);
      timer_.state = SceneRankingParts::TimerObj::kFadingOut;
      main_->Jump(CardLayout::CARD_MSG_OUT);
      step_ = 2;
      break;
    case 2:
      if (nameRow_) nameRow_->alpha = std::max(0.0f, nameRow_->alpha - 0.1f);
      if (!main_->At(CardLayout::CARD_MSG_END)) break;
      main_->Hold(true);
      step_ = 3;
      break;
    case 3:
      if (ask_ == Ask::Name) {
        if (!decision_) {
          Finish();
        } else {
          PlayCardRecord* c = cardRecord();
          Register(c ? c->name : std::string());
        }
        break;
      }
      if (decision_) {
        Send(401, Next::NameQuestion);
        break;
      }
      ClearCard();
      // After a no to using the card, the time left goes to another read: 430 frames give 7
      // seconds. Below 60 frames there is no new read, and the screen finishes once the selector
      // has played out in state 5.
      if (timer_.framesLeft / 60 > 0) {
        readSeconds_ = timer_.framesLeft / 60;
        nameRow_.reset();
        message_ = -1;
        main_->Jump(CardLayout::SET_CARD_START);
        main_->Hold(false);
        state_ = 3;
      } else if (sel_.state == 5) {
        Finish();
      }
      break;
    default: break;
  }
}

// Steps 0 and 1 show the entry and feed it input, step 2 keeps the finished name up for 60
// updates, step 3 plays the message out and stores the name, and step 4 sends it.
void SceneCard::StepRegister() {
  switch (step_) {
    case 0:
      if (nameRow_) nameRow_->alpha = std::min(1.0f, nameRow_->alpha + 0.1f);
      if (main_->At(CardLayout::CARD_MSG_IN)) main_->Hold(true), countdown_ = 60, step_ = 1;
      break;
    case 1:
      if (nameRow_) nameRow_->alpha = std::min(1.0f, nameRow_->alpha + 0.1f);
      // A time-out ends the entry with the letters set so far; GetName supplies a replacement when
      // the name is empty or refused.
      if (timer_.framesLeft <= 0 && !nameEntry_->Finished()) nameEntry_->Finish();
      if (nameRow_) nameRow_->Update();
      nameEntry_->UpdateWith(ports_.menuButtons ? ports_.menuButtons() : 0);
      if (nameEntry_->Finished()) step_ = 2;
      break;
    case 2:
      if (--countdown_ > 0) break;
      main_->Hold(false);
      main_->Jump(CardLayout::CARD_MSG_OUT);
      timer_.state = SceneRankingParts::TimerObj::kFadingOut;
      step_ = 3;
      break;
    case 3:
      if (nameRow_) nameRow_->alpha = std::max(0.0f, nameRow_->alpha - 0.1f);
      if (!main_->At(CardLayout::CARD_MSG_END)) break;
      main_->Hold(true);
      if (PlayCardRecord* c = cardRecord()) c->name = nameEntry_->GetName();
      // Request 771 reads registerName_ inside Send, so it must be filled before step 4.
      registerName_ = nameEntry_->GetName();
      step_ = 4;
      break;
    case 4:
      message_ = -1;
      Send(771, Next::Finish);
      registerName_.clear();
      break;
    default: break;
  }
}

// Resetting sel_ clears decided and forced from the last question; otherwise the new one would be
// answered at once. State 0 then jumps to the opening animation on the next UpdateSelector.
void SceneCard::StartSelector() {
  selector_->Start();
  sel_ = Selector();
  sel_.pulseOn = true;
  sel_.state = 0;
  timer_.state = SceneRankingParts::TimerObj::kFadingIn;
}

// Sets decided at once, so the main state machine moves on while the selector still plays its
// closing animation in state 4. The hold from state 2 must be lifted, or the end label would not
// be reached.
void SceneCard::Decide(bool yes, bool sound) {
  if (sound) PlayScreenCue("se003");
  sel_.yes = yes;
  selector_->Jump(yes ? CardLayout::SELECT_YES_OUT : CardLayout::SELECT_NO_OUT);
  sel_.waitLabel = yes ? CardLayout::SELECT_YES_END : CardLayout::SELECT_NO_END;
  selector_->Hold(false);
  sel_.pulseOn = false;
  sel_.decided = true;
  sel_.state = 4;
}

void SceneCard::UpdateSelector() {
  if (sel_.state == 5) return;
  // Running out of time answers no without a sound, from whichever state the selector is in.
  if (timer_.framesLeft <= 0 && !sel_.forced && !sel_.decided) {
    sel_.forced = true;
    Decide(false, false);
  }
  switch (sel_.state) {
    case 0:
      selector_->Jump(sel_.yes ? CardLayout::SELECT_YES_START : CardLayout::SELECT_NO_START);
      sel_.waitLabel = sel_.yes ? CardLayout::SELECT_YES_IN : CardLayout::SELECT_NO_IN;
      sel_.state = 1;
      break;
    case 1:
      if (selector_->At(sel_.waitLabel)) selector_->Hold(true), sel_.state = 2;
      break;
    case 2: {
      // Buttons are read in state 2 alone, so presses during a cursor slide have no effect. Left
      // matters when no is selected, right when yes is.
      const uint32_t b = ports_.menuButtons ? ports_.menuButtons() : 0;
      if ((b & kLeft) && !sel_.yes) {
        PlayScreenCue("se005");
        sel_.yes = true;
        selector_->Jump(CardLayout::SELECT_TO_YES_START);
        selector_->Hold(false);
        sel_.waitLabel = CardLayout::SELECT_TO_YES_END;
        sel_.state = 3;
      } else if ((b & kRight) && sel_.yes) {
        PlayScreenCue("se005");
        sel_.yes = false;
        selector_->Jump(CardLayout::SELECT_TO_NO_START);
        selector_->Hold(false);
        sel_.waitLabel = CardLayout::SELECT_TO_NO_END;
        sel_.state = 3;
      } else if (b & kButton1) {
        Decide(sel_.yes, true);
      }
      break;
    }
    case 3:
      if (selector_->At(sel_.waitLabel)) selector_->Hold(true), sel_.state = 2;
      break;
    case 4:
      if (selector_->At(sel_.waitLabel)) selector_->Hold(true), sel_.state = 5;
      break;
    default: break;
  }
  if (sel_.pulseOn) {
    cursorFade_ = true;
    // A pulse lasts 60 updates. The angle stays below 180, so the sine is not negative: 0 degrees
    // gives alpha 0.3, 30 gives 0.65 and 90 gives 1.
    sel_.pulseAngle += 3;
    if (sel_.pulseAngle >= 180) sel_.pulseAngle -= 180;
    cursorAlpha_ = std::min(1.0f, 0.7f * std::sin(sel_.pulseAngle * 3.14159265f / 180.0f) + 0.3f);
  } else {
    cursorFade_ = false;
  }
}

// Labels are tested before ports_.advance moves the layout, so a state sees the frame left by the
// previous update. UpdateSelector runs after the switch, so an answer is noticed one update later.
void SceneCard::Update() {
  PlayCardRecord* card = cardRecord();
  switch (state_) {
    case 1:
      if (main_->Ready()) {
        main_->Start();
        state_ = 3;
      }
      break;
    case 2:
    case 3:
      if (!main_->At(CardLayout::SET_CARD_IN)) break;
      if (ports_.setListener) ports_.setListener(this);
      listening_ = true;
      // Cleared before the read starts; clearing it afterwards could wipe a result that had
      // already arrived.
      readDone_ = false;
      // A read that cannot start (no reader) ends as not connected.
      if (!ports_.startRead || !ports_.startRead(static_cast<uint32_t>(readSeconds_) * 1000u)) {
        readDone_ = true;
        serialResult_ = idResult_ = CARD_READ_NOT_CONNECTED;
      }
      timer_.state = SceneRankingParts::TimerObj::kFadingIn;
      state_ = 4;
      break;
    case 4: {
      const bool start = ports_.startDown && ports_.startDown();
      // The start button skips the card. Once this state is left, nothing jumps back from
      // SET_CARD_OUT, so the prompt plays on to its end label.
      if (readDone_ || start) {
        if (start) PlayScreenCue("se004");
        if (ports_.removeListener) ports_.removeListener(this);
        listening_ = false;
        timer_.state = SceneRankingParts::TimerObj::kFadingOut;
        state_ = 5;
      } else if (main_->At(CardLayout::SET_CARD_OUT)) {
        main_->Jump(CardLayout::SET_CARD_IN);
      }
      break;
    }
    case 5:
      if (!main_->At(CardLayout::SET_CARD_END)) break;
      if (card && card->valid) {
        Send(12, Next::ReissueQuestion);
      } else if (readDone_ && (serialResult_ < 0 || idResult_ < 0) && !(serialResult_ == -4 && idResult_ == -4)) {
        ShowMessage(kCardError);
      } else {
        Finish();
      }
      break;
    case 6:
      if (main_->At(CardLayout::CARD_MSG_IN)) main_->Hold(true), state_ = 7;
      break;
    case 7:
      if (!sel_.decided) break;
      decision_ = sel_.yes;
      main_->Hold(false);
      timer_.state = SceneRankingParts::TimerObj::kFadingOut;
      if (decision_) {
        // Gives the use question that follows the reissue a fresh 10 seconds.
        timer_.framesLeft = 600;
        Send(13, Next::CardRead);
      } else {
        main_->Jump(CardLayout::CARD_MSG_OUT);
        ClearCard();
        state_ = 8;
      }
      break;
    case 8:
    case 18:
      if (main_->At(CardLayout::CARD_MSG_END)) Finish();
      break;
    case 9: WaitMessages(); break;
    case 11: Step11(); break;
    case 12:
      if (main_->At(CardLayout::CARD_MSG_IN)) main_->Hold(true), state_ = 13;
      break;
    case 13:
      if (!sel_.decided) break;
      decision_ = sel_.yes;
      main_->Hold(false);
      timer_.state = SceneRankingParts::TimerObj::kFadingOut;
      main_->Jump(CardLayout::CARD_MSG_OUT);
      state_ = 14;
      break;
    case 14:
      if (!main_->At(CardLayout::CARD_MSG_END)) break;
      if (decision_) {
        // A new card is inserted first, then gets its session, and then the name entry opens with
        // "A".
        Send(515, Next::SessionThenRegister);
      } else {
        ClearCard();
        Finish();
      }
      break;
    case 15: StepRegister(); break;
    case 16: WaitInsert(); break;
    case 17:
      if (!main_->At(CardLayout::CARD_MSG_IN)) break;
      main_->Hold(true);
      // The hold keeps the layout on CARD_MSG_IN, so this is reached once per update; the 60th
      // lets it run on.
      if (++countdown_ >= 60) main_->Hold(false), state_ = 18;
      break;
    case 19:
      if (main_->At(CardLayout::CARD_BASE_END)) main_->Hold(true), state_ = 20;
      break;
    case 20:
      main_->Release();
      selector_->Release();
      // The row goes before the entry it points to. The return skips the selector, the advance and
      // the timer, since the instances are gone.
      nameRow_.reset();
      nameEntry_.reset();
      state_ = 21;
      return;
    default: return;
  }
  UpdateSelector();
  if (ports_.advance) ports_.advance();
  timer_.Update();
}

// The message and cursor values are handed over just before DrawLayout because DrawPrim reads them
// during that call. In state 20 the layout and row are left out, while the timer is still drawn.
void SceneCard::Draw() {
  if (state_ != 20) {
    if (real_ && real_->impl) {
      real_->impl->message = message_;
      real_->impl->cursorAlpha = cursorAlpha_;
      real_->impl->cursorFade = cursorFade_;
    }
    if (real_) real_->DrawLayout();
    if (nameRow_) {
      Begin2DOverlay();
      nameRow_->Draw();
      End2DOverlay();
    }
  }
  Begin2DOverlay();
  timer_.Draw(false);
  End2DOverlay();
}
