// The pages of the test mode and the text they draw: the page base every
// page derives from, the menu page with its entries and items, the top menu,
// the yes/no question page and the page that receives the save answer.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/io/rfid_reader.h"
#include "opmenu/jh_main.h"
#include "opmenu/menu_description.h"

class KdxgFontTextTexture;

// Text colours (COLORREF 0x00BBGGRR) and the device colour of the level marker (ARGB).
constexpr uint32_t kMenuWhite = 0xFFFFFF;
constexpr uint32_t kMenuSelected = 0x8080FF;
constexpr uint32_t kMenuBusy = 0x505050;
constexpr uint32_t kMenuRed = 0x0000FF;
constexpr uint32_t kMenuMarker = 0xFFFF5050;

// Text at pixel positions of the 640x480 screen, drawn into the text texture;
// the pen is just right of the last text, on its line. A frame's texts are
// kept from Begin to End, and only a frame whose texts differ from the last
// one's is drawn into the texture and copied. Tests may keep a record.
struct MenuTextCall {
  int x, y;
  std::string text;
  uint32_t color;
};

class MenuText {
public:
  explicit MenuText(KdxgFontTextTexture* texture = nullptr);
  KdxgFontTextTexture* Texture() const { return texture_; }
  void SetColor(uint32_t colorref);
  uint32_t Color() const { return color_; }
  // The shadow's colour (COLORREF) of the texts that follow.
  void SetOutlineColor(uint32_t colorref) { outline_ = colorref; }
  uint32_t OutlineColor() const { return outline_; }
  void Draw(int x, int y, const std::string& text);
  // At the pen position plus dx, on the pen's line.
  void DrawAtPen(const std::string& text, int dx = 0);
  int PenX() const { return penX_; }
  int PenY() const { return penY_; }
  void Begin() { frame_.clear(); }
  // Draws and copies the frame's texts when they changed; true when it did.
  bool End();
  // Frames whose texts were drawn into the texture.
  int DrawnFrames() const { return drawnFrames_; }

  std::vector<MenuTextCall>* record = nullptr;

private:
  struct Shown {
    int x, y;
    std::string text;
    uint32_t color, outline;
    bool operator==(const Shown& o) const {
      return x == o.x && y == o.y && color == o.color && outline == o.outline && text == o.text;
    }
  };
  KdxgFontTextTexture* texture_;
  uint32_t color_ = kMenuWhite;
  uint32_t outline_ = 0;
  int penX_ = 0, penY_ = 0;
  std::vector<Shown> frame_, shown_;
  bool drawn_ = false;  // shown_ is in the texture
  int drawnFrames_ = 0;
};

// The logical inputs of one frame (ids of the interface's input table).
struct MenuInputs {
  enum { Left = 0, Right = 1, Up = 2, Down = 3, Button1 = 4, Button2 = 5, Start = 10, Service = 22, Test = 23 };
  const KdxICustomInfoType* state[kVnInputCount];
  // The interface's states, or none pressed without an interface.
  static MenuInputs Of(JhInterface2D* itf);
  bool held(int id) const { return state[id]->held != 0; }
  bool pressed(int id) const { return state[id]->pressed != 0; }
  bool repeat(int id) const { return state[id]->repeat != 0; }
};

class MenuBase;

class PageBase {
public:
  enum Action { None = 0, OpenTarget = 1, Back = 2, AskMessage = 3 };
  virtual ~PageBase() = default;
  // Releases, keeps the interface and text, and resets the page's state.
  virtual bool Init(JhInterface2D* itf, MenuText* text) = 0;
  virtual void Release() = 0;
  virtual void Update(JhInterface2D* itf, MenuDescription& desc) = 0;
  virtual void Draw() = 0;
  virtual void OnBeforeLeave() {}
  virtual void OnEnter() {}
  virtual void OnLeave() {}
  virtual void Open() { action = None; }
  virtual void ResetCursor() {}
  virtual bool CreateMenu(MenuDescription& desc, const std::string& section) = 0;
  virtual std::string GetName() const = 0;

  int action = None;
  std::string target;   // page name for action 1
  std::string message;  // question for action 3
  bool answerReady = false;
  bool answer = false;  // true = yes
  JhInterface2D* itf = nullptr;
  MenuText* text = nullptr;
  int busy = 0;  // a busy page takes no input and draws its entries grey
};

// An entry's editor: knows its key, the text, the device and its page.
class ItemBase {
public:
  virtual ~ItemBase() = default;
  virtual bool Init(JhInterface2D* itf, MenuText* text, MenuKey* key);
  virtual void Release() {}
  virtual void Update(const MenuInputs& in) = 0;
  virtual void Draw(int x, int y) = 0;
  virtual void OnBeforeLeave() {}

  MenuKey* key = nullptr;
  MenuText* text = nullptr;
  JhInterface2D* itf = nullptr;
  MenuBase* page = nullptr;

protected:
  // The key name, then `value` at x 320 (or 32 past the pen when it is there already).
  void DrawNameAndValue(int x, int y, const std::string& value);
};

struct MenuEntry {
  MenuEntryType type = kEntryPageLink;
  MenuKey* key = nullptr;  // none for EXIT
  std::unique_ptr<ItemBase> item;
};

class MenuBase : public PageBase {
public:
  ~MenuBase() override { Release(); }
  bool Init(JhInterface2D* itf, MenuText* text) override;
  void Release() override { entries.clear(); }
  void Update(JhInterface2D* itf, MenuDescription& desc) override { UpdateWith(MenuInputs::Of(itf), desc); }
  void UpdateWith(const MenuInputs& in, MenuDescription& desc);
  void Draw() override;
  void OnBeforeLeave() override;
  void ResetCursor() override { cursor = 0; }
  bool CreateMenu(MenuDescription& desc, const std::string& section) override;
  std::string GetName() const override { return title; }
  // Sets the sound volumes from the volume factors; `changed` lets the sound test play its cue.
  virtual void ApplyVolumes(JhInterface2D* itf, bool changed);

  std::vector<MenuEntry> entries;
  int cursor = 0;
  std::string title;
  // Converter failures of the last CreateMenu (debug line, caption, value).
  std::vector<std::string> errors;

protected:
  // Button 1 on the selected entry; true when it used the press.
  bool Activate(MenuDescription& desc);
  void OnYes(MenuDescription& desc);
  void DrawEntries();
};

class TopMenu : public MenuBase {
public:
  bool CreateMenu(MenuDescription& desc, const std::string& section) override;
  void Draw() override;
  std::string programName, areaCode, version, date;
};

class YesNoPage : public PageBase {
public:
  enum { Yes = 0, No = 1 };
  bool Init(JhInterface2D* itf, MenuText* text) override;
  void Release() override {}
  void Update(JhInterface2D* itf, MenuDescription& desc) override;
  void Draw() override;
  void ResetCursor() override { selection = No; }
  bool CreateMenu(MenuDescription&, const std::string&) override { return true; }
  std::string GetName() const override { return "YesNo"; }
  int selection = No;
};

class SaveMenu : public PageBase {
public:
  bool Init(JhInterface2D* itf, MenuText* text) override;
  void Release() override {}
  void Update(JhInterface2D*, MenuDescription&) override {
    if (answerReady) action = Back;
  }
  void Draw() override {}
  bool CreateMenu(MenuDescription&, const std::string&) override { return true; }
  std::string GetName() const override { return "SaveMenu"; }
};

// ---- Items ----

class LevelBar : public ItemBase {
public:
  void Update(const MenuInputs& in) override;
  void Draw(int x, int y) override;
  LevelBarValue value;
};

class SelectItem : public ItemBase {
public:
  void Update(const MenuInputs& in) override;
  void Draw(int x, int y) override;
  SelectValue value;
};

class CreditItem : public ItemBase {
public:
  void Update(const MenuInputs& in) override;
  void Draw(int x, int y) override;
  static std::string Text(int setting);
};

class ContinueItem : public ItemBase {
public:
  // With no inputs it only re-checks its limits.
  void Update(const MenuInputs& in) override;
  void Draw(int x, int y) override;
  static std::string Text(int setting);
  MenuKey* credit = nullptr;  // the Credit key before it on the page, or none
};

class RemoveItem : public ItemBase {
public:
  void Update(const MenuInputs&) override {}
  void Draw(int x, int y) override;
  RemoveValue value;
};

class ClearDirItem : public ItemBase {
public:
  void Update(const MenuInputs&) override {}
  void Draw(int x, int y) override;
};

class NetworkSettingUpdateItem : public ItemBase {
public:
  // How long the connecting text may show before it counts as failed.
  static constexpr uint32_t kConnectingLimitMs = 30000;
  void Update(const MenuInputs&) override {}
  void Draw(int x, int y) override;
  // Asks the manager to restart the connection (after a yes).
  void RequestUpdate();
  int lastState = 0x7fffffff;
  int frames = 0;
  int updateState = 0;  // 0 idle, 1 requested, 2 connecting seen
  uint32_t requestedAt = 0;  // start of the request or of the connecting text
  bool gaveUp = false;       // connecting for too long: failed until the state changes
};

class ReadRFIDItem : public ItemBase, public RFIDCallback {
public:
  ReadRFIDItem();
  ~ReadRFIDItem() override;
  void Update(const MenuInputs& in) override;
  void Draw(int x, int y) override;
  void OnReadStart(CabinetIOLink* link) override;
  void OnReadResult(CabinetIOLink* link, const uint8_t serialBlock[16], const uint8_t idBlock[16]) override;
  // The id block as shown: 16 characters, below 0x20 as "0", a blank after every 4.
  static std::string IdText(const uint8_t id[16]);
  int serialState = 0, idState = 0;
  uint8_t serial[16] = {}, id[16] = {};
};

// Texts of the network entry from the service records, each bounded by its
// field; the ticket masked.
std::vector<std::string> NetworkInfoLines(const uint8_t* adapter, const uint8_t* cert, const std::string& serviceVersion,
                                          const std::string& libraryVersion);
