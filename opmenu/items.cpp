/*
 * Implements the entries of the menu: level bars, option lists, credit and continue prices,
 * clears, network status and the card reader. Init() hands an entry its text writer and its key.
 * For the settings, Update() turns inputs into changes of key->current, and Draw() shows that
 * value afresh each time. The network entry instead advances its progress inside Draw(), and the
 * card entry is filled by callbacks from the cabinet link.
 */
#include <cstdio>
#include <cstring>

#include "arcade/io/cabinet_io_link.h"
#include "arcade/net/cp932.h"
#include "arcade/net/orbsys_message_manager.h"
#include "arcade/net/orbsys_protocol.h"
#include "opmenu/pages.h"

namespace {

std::string format(const char* f, int a, int b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// The layout has to match the vertex format set in LevelBar::Draw(): four floats, then a 32-bit
// colour, with sizeof(Vertex) as the stride.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};

// A NUL-terminated text of a peer's record, never past its field.
std::string field(const uint8_t* rec, size_t at, size_t size) {
  const char* p = reinterpret_cast<const char*>(rec + at);
  return std::string(p, strnlen(p, size));
}

// A service text (Shift-JIS) in the menu's UTF-8; whole characters only.
std::string shown(const uint8_t* rec, size_t at, size_t size) {
  const std::string raw = field(rec, at, size);
  std::string out;
  // The text is cut before a character left incomplete by the field's end. If the conversion still
  // fails, ASCII is kept and each other byte becomes "?".
  if (orbsys::Cp932ToUtf8(raw.substr(0, orbsys::Cp932CutLength(raw.data(), raw.size(), raw.size())), out)) return out;
  for (char c : raw) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}

}  // namespace

bool ItemBase::Init(JhInterface2D* i, MenuText* t, MenuKey* k) {
  // Comes first, so a second Init() starts from a released entry.
  Release();
  itf = i;
  text = t;
  key = k;
  return true;
}

void ItemBase::DrawNameAndValue(int x, int y, const std::string& v) {
  text->Draw(x, y, key->name);
  // Values line up at column 320; after a name that reaches it, the value continues from the pen
  // so the two do not overlap.
  if (text->PenX() >= 320)
    text->DrawAtPen(v, 32);
  else
    text->Draw(320, y, v);
}

// ---- Level bar ----

void LevelBar::Update(const MenuInputs& in) {
  int& c = key->current;
  // The buttons move by a tenth of the range, at least 1: a range of 127 gives 12, a range of 5
  // gives 1.
  const int step = value.Range() / 10 > 1 ? value.Range() / 10 : 1;
  if (in.repeat(MenuInputs::Left)) {
    if (c > value.min) --c;
  } else if (in.repeat(MenuInputs::Right)) {
    if (c < value.max) ++c;
  } else if (in.repeat(MenuInputs::Button1)) {
    // The sum is formed in 64 bits, as it could overflow an int near the limits. From 95 with step
    // 10 and a maximum of 100 the result is 100.
    if (c < value.max) c = static_cast<int64_t>(c) + step < value.max ? c + step : value.max;
  } else if (in.repeat(MenuInputs::Button2)) {
    if (c > value.min) c = static_cast<int64_t>(c) - step > value.min ? c - step : value.min;
  }
}

void LevelBar::Draw(int x, int y) {
  text->Draw(x, y, key->name);
  if (text->PenX() >= 320)
    text->DrawAtPen(value.left, 32);
  else
    text->Draw(320, y, value.left);
  // Taken from the pen right after the left label, before other text moves it.
  const int x0 = text->PenX() + 8;
  // At least 1, to avoid dividing by zero when the minimum equals the maximum. The bar is 100
  // wide, so 50 in a range of 200 from 0 lies at 25.
  const int64_t range = value.Range() > 0 ? value.Range() : 1;
  int64_t off = 100 * (static_cast<int64_t>(key->current) - value.min) / range;
  if (off < 0) off = 0;  // a stored value off the bar draws at its end
  if (off > 100) off = 100;
  const int m = x0 + static_cast<int>(off);
  // Without a device the bar is left out, but the labels and the number still appear.
  if (d3d9::Device* dev = itf ? itf->GetDevice() : nullptr) {
    const float fx = static_cast<float>(x0), fy = static_cast<float>(y);
    const uint32_t w = 0xFFFFFFFF;
    // Three separate lines: the left end, the axis and the right end.
    const Vertex lines[6] = {{fx, fy, 0, 1, w},           {fx, fy + 16, 0, 1, w},
                             {fx, fy + 8, 0, 1, w},       {fx + 100, fy + 8, 0, 1, w},
                             {fx + 100, fy, 0, 1, w},     {fx + 100, fy + 16, 0, 1, w}};
    const float mx = static_cast<float>(m);
    // A 9 by 9 square around the value, in the corner order of a triangle strip.
    const Vertex marker[4] = {{mx - 4, fy + 4, 0, 1, kMenuMarker},
                              {mx + 5, fy + 4, 0, 1, kMenuMarker},
                              {mx - 4, fy + 13, 0, 1, kMenuMarker},
                              {mx + 5, fy + 13, 0, 1, kMenuMarker}};
    dev->SetFVF(d3d9::FvfXyzRhw | d3d9::FvfDiffuse);
    dev->SetTexture(0, nullptr);
    dev->DrawPrimitiveUP(d3d9::Primitive::LineList, 3, lines, sizeof(Vertex));
    dev->DrawPrimitiveUP(d3d9::Primitive::TriangleStrip, 2, marker, sizeof(Vertex));
  }
  text->Draw(x0 + 108, y, value.right);
  char buf[16];
  std::snprintf(buf, sizeof buf, "(%3d)", key->current);
  text->DrawAtPen(buf);
}

// ---- Select ----

void SelectItem::Update(const MenuInputs& in) {
  // With no options, the wrap-around below would produce -1.
  if (value.count <= 0) return;  // a value that failed to parse has no options
  int& c = key->current;
  if (in.pressed(MenuInputs::Left) || in.pressed(MenuInputs::Button2))
    c = c <= 0 ? value.count - 1 : c - 1;
  else if (in.pressed(MenuInputs::Right) || in.pressed(MenuInputs::Button1))
    c = c >= value.count - 1 ? 0 : c + 1;
  // Also repairs a stored value out of range when no input came: 9 with 4 options becomes 0.
  if (c < 0 || c >= value.count) c = 0;
}

void SelectItem::Draw(int x, int y) {
  const int c = key->current;
  // Guards the lookup, since a draw may meet a value that Update() has not yet corrected.
  DrawNameAndValue(x, y, c >= 0 && c < value.count ? value.options[c] : "ERR");
}

// ---- Credit and continue ----

std::string CreditItem::Text(int s) {
  // 0 and 10 are special settings; the values between are the coins for one credit.
  if (s == 0) return "FREE PLAY";
  if (s == 10) return "Orbitanet標準設定";
  return format("%dCoin(s) %dCredit(s)", s, 1);
}

void CreditItem::Update(const MenuInputs& in) {
  int& c = key->current;
  if (in.pressed(MenuInputs::Left) || in.pressed(MenuInputs::Button2))
    c = c <= 0 ? 10 : c - 1;
  else if (in.pressed(MenuInputs::Right) || in.pressed(MenuInputs::Button1))
    c = c >= 10 ? 0 : c + 1;
  // With no input, a stored value outside 0..10 becomes one coin per credit, not free play.
  if (c < 0 || c > 10) c = 1;
}

void CreditItem::Draw(int x, int y) {
  text->Draw(x, y, key->name);
  text->Draw(320, y, Text(key->current));
}

std::string ContinueItem::Text(int s) { return s == 0 ? "SAME AS CREDIT" : format("%dCoin(s) %dCredit(s)", s, 1); }

void ContinueItem::Update(const MenuInputs& in) {
  int& v = key->current;
  const int c = credit ? credit->current : 0;  // no Credit key: as a credit outside 2..9
  // A continue price makes sense only below a credit price of 2 to 9 coins. With credit at 3 the
  // choices are 0, 1 and 2; lowering credit from 5 to 3 while this is 4 resets it to 0, the same
  // price as a credit. Input is ignored in that update.
  if (c < 2 || c > 9 || v >= c || v < 0) {
    v = 0;
    return;
  }
  if (in.pressed(MenuInputs::Left) || in.pressed(MenuInputs::Button2))
    v = v <= 0 ? c - 1 : v - 1;
  else if (in.pressed(MenuInputs::Right) || in.pressed(MenuInputs::Button1))
    v = v + 1 >= c ? 0 : v + 1;
}

void ContinueItem::Draw(int x, int y) {
  text->Draw(x, y, key->name);
  text->Draw(320, y, Text(key->current));
}

// ---- Clears ----

void RemoveItem::Draw(int x, int y) { text->Draw(x, y, key->name); }
void ClearDirItem::Draw(int x, int y) { text->Draw(x, y, key->name); }

// ---- Network information ----

std::vector<std::string> NetworkInfoLines(const uint8_t* a, const uint8_t* c, const std::string& serviceVersion,
                                          const std::string& libraryVersion) {
  int32_t dhcp, shop;
  // Copied bytewise because the records carry no alignment guarantee. The fields read below need
  // at least 196 bytes in `a` and 120 in `c`.
  std::memcpy(&dhcp, a, 4);
  std::memcpy(&shop, c, 4);
  const std::string ticket = field(c, 68, 33);
  char buf[96];
  std::vector<std::string> l;
  l.push_back("[情報]");
  l.push_back(std::string("DHCP Enabled = ") + (dhcp ? "Yes" : "No"));
  l.push_back("DHCP    = " + field(a, 100, 32));
  l.push_back("DNS     = " + field(a, 132, 32));
  l.push_back("GATEWAY = " + field(a, 4, 32));
  l.push_back("IP ADDR = " + field(a, 36, 32));
  l.push_back("MAC     = " + field(a, 164, 32));
  l.push_back("SUBMASK = " + field(a, 68, 32));
  std::snprintf(buf, sizeof buf, "店舗ID    = %d", shop);
  l.push_back(buf);
  l.push_back("店舗名    = " + shown(c, 4, 31));
  l.push_back("店舗住所  = " + shown(c, 35, 33));
  // The ticket is the cabinet's credential: never shown.
  l.push_back("チケット  = " + std::string(ticket.size(), '*'));
  l.push_back("都道府県名= " + shown(c, 101, 19));
  l.push_back("ORBSYS Service Version = " + serviceVersion.substr(0, 63));
  l.push_back("ORBSYS Library Version = " + libraryVersion.substr(0, 63));
  // Draw() relies on the two version lines being last.
  return l;
}

// Only starts the reconnection and marks the page busy at once; later Draw() calls follow its
// progress and clear the mark.
void NetworkSettingUpdateItem::RequestUpdate() {
  updateState = 1;
  requestedAt = VnGetClock().Now();
  gaveUp = false;
  if (page) page->busy = 1;
  if (OrbsysMessageManager* m = OrbsysMessageManager::Instance()) m->Reconnect();
}

// Polls the message manager and moves updateState along: 1 after a request, 2 while connecting, 0
// when idle. It has to be called repeatedly for the time limit and the busy mark to work.
void NetworkSettingUpdateItem::Draw(int x, int y) {
  text->Draw(x, y, "情報を更新");
  text->SetColor(kMenuWhite);
  OrbsysMessageManager* m = OrbsysMessageManager::Instance();
  OrbsysServiceInfo info;
  // With no manager, state stays -1 and usable stays false, which shows the failure text.
  int state = -1;
  bool usable = false;
  if (m) {
    m->GetServiceInfo(info);
    state = m->GetState();
    usable = !m->IsLinkDown();
  }
  // A new state restarts the dots and withdraws the earlier verdict. The time limit is not
  // restarted, so going from 0 to 1 does not extend a wait.
  if (state != lastState) {
    frames = 0;
    gaveUp = false;
  }
  lastState = state;
  bool connecting = false;
  // A connection that never comes ends as failed, so the page is never locked.
  const bool waiting = state == 0 || state == 1;
  if (usable && waiting && !gaveUp) {
    const uint32_t now = VnGetClock().Now();
    // A connection that began without a request is timed from the first draw that sees it. That
    // draw sets updateState to 2, so the start time then stays fixed.
    if (updateState == 0) requestedAt = now;
    if (now - requestedAt > kConnectingLimitMs) gaveUp = true;
  }
  if (state == OrbsysMessageManager::kFailed || !usable || (waiting && gaveUp)) {
    text->SetColor(kMenuRed);
    text->Draw(x, 200, "[認証失敗]");
    text->SetColor(kMenuWhite);
  } else {
    if (state != 0 && state != 1) {
      text->Draw(x, 200, "[認証完了]");
    } else {
      // One more dot every 30 draws, from 0 to 7 and then over again: frame 95 shows 3, frame 240
      // none.
      std::string s = "[認証中" + std::string(static_cast<size_t>((frames / 30) % 8), '.') + "]";
      text->Draw(x, 200, s);
      ++frames;
      updateState = 2;
      connecting = true;
    }
    std::vector<std::string> lines =
        NetworkInfoLines(info.adapter, info.certStatus, info.serviceVersion, info.libraryVersion);
    for (size_t i = 0; i < lines.size(); ++i) {
      int ly = 216 + 16 * static_cast<int>(i);
      // The two version lines have fixed places at the bottom, while the others run down from 216
      // in steps of 16.
      if (i == lines.size() - 2) ly = 424;
      if (i == lines.size() - 1) ly = 440;
      text->Draw(x, ly, lines[i]);
    }
  }
  // Set before updateState is cleared, so the page stays busy for the draw that finds the
  // connection finished and is freed by the next one.
  if (page) page->busy = updateState != 0;
  if (!connecting) updateState = 0;
}

// ---- Card reader ----

ReadRFIDItem::ReadRFIDItem() { GetCabinetIOLink().SetRFIDCallback(this); }
// The link was given this object as its callback, so it must be removed before the object goes.
ReadRFIDItem::~ReadRFIDItem() { GetCabinetIOLink().RemoveRFIDCallback(this); }

void ReadRFIDItem::Update(const MenuInputs& in) {
  if (in.repeat(MenuInputs::Button1)) GetCabinetIOLink().StartRFIDRead(10000);
}

// Takes over the link's result codes at the start, so that Draw() can show a read in progress.
void ReadRFIDItem::OnReadStart(CabinetIOLink* link) {
  serialState = link->serialResult;
  idState = link->idResult;
}

// Keeps its own copies, because Draw() needs the bytes after the callback has returned.
void ReadRFIDItem::OnReadResult(CabinetIOLink* link, const uint8_t s[16], const uint8_t i[16]) {
  std::memcpy(serial, s, 16);
  std::memcpy(id, i, 16);
  serialState = link->serialResult;
  idState = link->idResult;
}

// Shows the 16 bytes in four groups of four. Printable ASCII stays, a one-byte kana is converted
// and any other byte becomes "0": 'A', 0x00, '7', 0xFF reads "A070".
std::string ReadRFIDItem::IdText(const uint8_t b[16]) {
  std::string s;
  for (int i = 0; i < 16; ++i) {
    const uint8_t c = b[i];
    std::string kana;
    if (c >= 0xA1 && c <= 0xDF && orbsys::Cp932ToUtf8(std::string(1, static_cast<char>(c)), kana)) {
      // a one-byte Shift-JIS kana
      s += kana;
    } else {
      // below 0x20, or no character alone
      s += c < 0x20 || c >= 0x7F ? '0' : static_cast<char>(c);
    }
    if (i % 4 == 3 && i != 15) s += ' ';
  }
  return s;
}

void ReadRFIDItem::Draw(int x, int y) {
  text->Draw(x, y, "RFIDカードの読み込み");
  text->SetColor(kMenuWhite);
  const char* st;
  // One pending half is enough to count as reading, but in the chain below a missing unit or an
  // error in either half is reported ahead of it. Success needs both halves.
  const bool reading = serialState == CARD_READ_PENDING || idState == CARD_READ_PENDING;
  if (serialState == CARD_READ_OK && idState == CARD_READ_OK)
    st = "[取得ＯＫ]";
  else if (serialState == CARD_READ_NOT_CONNECTED || idState == CARD_READ_NOT_CONNECTED)
    st = "[ユニットが未接続]";
  else if (serialState == CARD_READ_ERROR || idState == CARD_READ_ERROR)
    st = "[エラー]";
  else if (!reading)
    st = "[なし]";
  else
    st = "[読み取り中]";
  text->Draw(x, 200, st);
  text->Draw(x, 216, "[ID]");
  // Zeros stand in during a read, so the previous card's ID is not taken for the new one.
  text->Draw(x, 232, reading ? "0000 0000 0000 0000" : IdText(id));
}
