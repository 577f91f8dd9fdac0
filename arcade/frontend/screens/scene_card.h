// The card screen: reads a network card, asks the service about it, offers to
// use it, opens its session and lets the player keep, change or register the
// name. Its results land in the arcade system record's card record.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "arcade/frontend/card_message.h"
#include "arcade/frontend/screens/ranking_parts.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/io/rfid_reader.h"

// One playing instance of "card.ldt", addressed by label index.
class CardLayout {
 public:
  enum Label {
    SET_CARD_START = 0, SET_CARD_IN = 1, SET_CARD_OUT = 2, SET_CARD_END = 3,
    ACCESS_CARD_START = 4, ACCESS_CARD_IN = 5, ACCESS_CARD_OUT = 6,
    SELECT_YES_START = 24, SELECT_YES_IN = 25, SELECT_YES_OUT = 26, SELECT_YES_END = 27,
    SELECT_NO_START = 28, SELECT_NO_IN = 29, SELECT_NO_OUT = 30, SELECT_NO_END = 31,
    SELECT_TO_YES_START = 32, SELECT_TO_YES_END = 33, SELECT_TO_NO_START = 34, SELECT_TO_NO_END = 35,
    CARD_BASE_OUT = 36, CARD_BASE_END = 37,
    CARD_MSG_START = 42, CARD_MSG_IN = 43, CARD_MSG_OUT = 44, CARD_MSG_END = 45,
    kLabelCount = 46
  };
  virtual ~CardLayout() = default;
  virtual bool Ready() = 0;
  virtual void Start() = 0;  // releases a previous instance
  virtual void Release() = 0;
  virtual bool At(int label) const = 0;
  virtual void Jump(int label) = 0;
  virtual void Hold(bool on) = 0;
};

// The card reader and the buttons; every hook may be empty.
struct CardScreenPorts {
  std::function<void(RFIDCallback*)> setListener;
  std::function<void(RFIDCallback*)> removeListener;
  std::function<bool(uint32_t timeoutMs)> startRead;
  std::function<bool()> startDown;
  std::function<uint32_t()> menuButtons;
  // One frame of the layout player (both instances).
  std::function<void()> advance;
};

class SceneCard : public RFIDCallback {
 public:
  // Frames a request may wait before it counts as a network error (the
  // manager's own time-out normally comes first).
  static constexpr int kReplyWaitFrames = 40 * 60;

  // On the real layout, reader and buttons.
  SceneCard();
  // On given instances (main, selector) and ports.
  SceneCard(std::unique_ptr<CardLayout> main, std::unique_ptr<CardLayout> selector, CardScreenPorts ports);
  ~SceneCard() override;

  bool IsBusy() const { return state_ != 20 && state_ != 21; }
  void Update();
  void Draw();

  void OnReadStart(CabinetIOLink*) override {}
  void OnReadResult(CabinetIOLink* link, const uint8_t serialBlock[16], const uint8_t idBlock[16]) override;
  // The results of the read as the link gives them.
  void SetReadResults(int serial, int id) { serialResult_ = serial, idResult_ = id; }

  int State() const { return state_; }
  int Message() const { return message_; }
  int ReadSeconds() const { return readSeconds_; }
  const SceneRankingParts::TimerObj& Timer() const { return timer_; }
  SceneRankingParts::TimerObj& Timer() { return timer_; }
  const SceneRankingParts::NameObj* NameRow() const { return nameRow_.get(); }
  SceneNameEntry* NameEntry() { return nameEntry_.get(); }

 private:
  enum class Next { None, ReissueQuestion, CardRead, UseQuestion, NameQuestion, Session, SessionThenRegister, RegisterA,
                    Finish };
  enum class Ask { Use, Name };
  struct Selector {
    int state = 5;
    bool yes = false;
    int waitLabel = 0;
    bool forced = false;
    float pulseAlpha = 0.3f;
    float pulseAngle = 0;
    bool pulseOn = false;
    bool decided = false;
  };

  void Init();
  void Finish();
  void ShowMessage(int m);
  void AskWithSelector(int m, int state);
  void ClearCard();
  void Send(int request, Next next);
  void SendCardRead();
  void RunNext(Next next);
  void WaitMessages();
  void WaitInsert();
  void ErrorMessage(int result);
  void NameRowFor(const std::string& name, float y, int kind);
  void UseQuestion();
  void NameQuestion();
  void Register(const std::string& name);
  void Step11();
  void StepRegister();
  void StartSelector();
  void UpdateSelector();
  void Decide(bool yes, bool sound);

  std::unique_ptr<CardLayout> main_, selector_;
  CardScreenPorts ports_;
  int state_ = 1;
  int serialResult_ = 0, idResult_ = 0;
  bool readDone_ = false;
  SceneRankingParts::TimerObj timer_;
  OrbsysCardMessagePtr first_, second_;
  Selector sel_;
  bool decision_ = false;
  int countdown_ = 0;
  int waitFrames_ = 0;
  Next next_ = Next::None;
  int step_ = 0;
  Ask ask_ = Ask::Use;
  std::unique_ptr<SceneRankingParts::NameObj> nameRow_;
  std::unique_ptr<SceneNameEntry> nameEntry_;
  std::string registerName_;
  int readSeconds_ = 10;
  int message_ = -1;
  float cursorAlpha_ = 1;
  bool cursorFade_ = true;
  bool listening_ = false;
  struct Real;
  std::unique_ptr<Real> real_;
};
