// Input clients: the owners of the input sessions. The local client's one stream is
// filled with the live words; the replay client's streams come from a replay file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "game/frame/input/input.h"
#include "game/objects/refcounter.h"

namespace strivalon {

// A handle of a thread object; no input client starts one.
class Thread {
public:
  virtual ~Thread() = default;
  virtual void run() = 0;

protected:
  std::shared_ptr<void> thread;
};

struct ControlMessage {
  enum Code : int32_t { ToTitle = 8, Pause = 9, ResetTimers = 10, InputWord = 12, Chat = 13 };
  int32_t code = 0;
  int32_t session = 0;
  int32_t value = 0;
  std::string text;  // code 13
};

// What the control codes 8, 9 and 10 do; the panels and fade windows install them.
struct ControlActions {
  std::function<void()> returnToTitle;     // 8
  std::function<void()> pause;             // 9: opens the pause panel unless one is open
  std::function<void()> resetPanelTimers;  // 10
};
ControlActions& controlActions();

class IInputClient {
public:
  class Session : public RefCounter {
  public:
    Session(int32_t index, const std::string& name, InputStream* stream)
        : index(index), name(name), stream(stream) {}
    ~Session() override = default;

    int32_t index;
    int32_t ping = 0;
    std::string name;
    RefPtr<InputStream> stream;
  };

  virtual ~IInputClient() = default;
  virtual int32_t getSessionCount() = 0;
  virtual int32_t getLocalSessionIndex() = 0;
  virtual Session* getSession(int32_t i) = 0;
  virtual int32_t getInputDelay() = 0;
  virtual void postMessage(const ControlMessage& m) = 0;
  virtual void update() = 0;
  virtual void flush() = 0;

protected:
  std::vector<RefPtr<Session>> sessions;
};

class InputClientLocal : public Thread, public IInputClient {
public:
  // One session, index 0, with an empty stream.
  explicit InputClientLocal(const std::string& name);
  void run() override {}
  int32_t getSessionCount() override { return static_cast<int32_t>(sessions.size()); }
  int32_t getLocalSessionIndex() override { return 0; }
  // The i-th non-null session; throws "InputClientIP::getSession()" when none.
  Session* getSession(int32_t i) override;
  int32_t getInputDelay() override { return 0; }
  void postMessage(const ControlMessage& m) override;
  void update() override {}
  void flush() override {}
};

class InputClientReplay : public Thread, public IInputClient {
public:
  // Reads the sessions from a stream positioned after the replay header; throws
  // runtime_error("不正な形式のリプレイデータです。") when they are malformed.
  explicit InputClientReplay(gzFile in);
  void run() override {}
  int32_t getSessionCount() override { return static_cast<int32_t>(sessions.size()); }
  int32_t getLocalSessionIndex() override { return 0; }
  // Session i; null out of range.
  Session* getSession(int32_t i) override;
  int32_t getInputDelay() override { return 0; }
  void postMessage(const ControlMessage& m) override;
  void update() override {}
  void flush() override {}

  int32_t getTotalFrames() const { return totalFrames; }

private:
  int32_t totalFrames = 0;
};

// The current input client (main thread only).
std::shared_ptr<IInputClient> getInputClient();
void setInputClient(std::shared_ptr<IInputClient> client);
void resetInputClient();

}  // namespace strivalon
