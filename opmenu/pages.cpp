/*
 * Builds, updates and draws the menu pages. CreateMenu turns one section of the description into
 * entries that point back at its keys, UpdateWith moves the cursor and passes input to the
 * selected entry, and Draw lists the entries through MenuText. Pages do not switch by themselves:
 * they set action, with a target or a message, and a question's result comes back through answer
 * and answerReady. MenuText gathers the strings of a frame and redraws its texture only when they
 * change.
 */
#include "opmenu/pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kesh/graphics/text_texture.h"
#include "opmenu/data_clear.h"
#include "platform/datadir/datadir.h"

// ---- Text ----

MenuText::MenuText(KdxgFontTextTexture* texture) : texture_(texture) {
  // The outline colour is read once here and stored with each string, so End can set it again
  // before drawing.
  if (texture_) outline_ = texture_->GetOutlineColor();
}

void MenuText::SetColor(uint32_t c) { color_ = c; }

// Only queues the string, with the colours it has now, because drawing happens later in End. The
// pen moves to the right end of the text, which is where DrawAtPen goes on. Without a measured
// size it takes 10 pixels per byte: "EXIT" at 64 leaves the pen at 104.
void MenuText::Draw(int x, int y, const std::string& s) {
  if (record) record->push_back({x, y, s, color_});
  penY_ = y;
  KdxgTextRect r;
  if (texture_ && texture_->TextRect(x, y, s.c_str(), r)) {
    penX_ = r.right;
    frame_.push_back({x, y, s, color_, outline_});
  } else {
    penX_ = x + 10 * static_cast<int>(s.size());  // no texture: an estimate for the layout
  }
}

bool MenuText::End() {
  // An unchanged frame costs no drawing or upload. The drawn_ flag makes the first frame go
  // through even when it is empty and so equal to the initial shown_.
  if (!texture_ || (drawn_ && frame_ == shown_)) return false;
  texture_->Clear();
  for (const Shown& c : frame_) {
    texture_->SetTextColor(c.color);
    texture_->SetOutlineColor(c.outline);
    texture_->DrawText(c.x, c.y, c.text.c_str(), false, false);
  }
  texture_->TransferToTexture(0);
  // The queued list becomes the reference for the next comparison.
  shown_.swap(frame_);
  frame_.clear();
  drawn_ = true;
  ++drawnFrames_;
  return true;
}

void MenuText::DrawAtPen(const std::string& s, int dx) { Draw(penX_ + dx, penY_, s); }

MenuInputs MenuInputs::Of(JhInterface2D* itf) {
  // Static because the result keeps pointers to it after the return. With no interface every input
  // points here, so readers need no null test.
  static const KdxICustomInfoType none;
  MenuInputs in;
  for (int i = 0; i < kVnInputCount; ++i) in.state[i] = itf ? &itf->input(i) : &none;
  return in;
}

// ---- Menu page ----

namespace {

// The order matters: UpdateWith maps index 0 to the master, 1 to the BGM and 2 to the SE factor.
const char* const kVolumeKeys[3] = {"MasterVolume", "BGMVolume", "SEVolume"};
// Entries of the first column; the rest go to a second one.
constexpr int kColumnRows = 9;

}  // namespace

// Must run before CreateMenu, which hands itf and text on to the items.
bool MenuBase::Init(JhInterface2D* i, MenuText* t) {
  Release();
  itf = i;
  text = t;
  action = None;
  busy = 0;
  return true;
}

void MenuBase::OnBeforeLeave() {
  for (MenuEntry& e : entries)
    if (e.item) e.item->OnBeforeLeave();
}

// Entries and items keep pointers to the keys in desc, so desc must outlive them and its sections
// must not be reloaded or resized meanwhile. An unknown section leaves the page without entries,
// not even EXIT, and UpdateWith then does nothing.
bool MenuBase::CreateMenu(MenuDescription& desc, const std::string& section) {
  cursor = 0;
  title = section;
  entries.clear();
  errors.clear();
  MenuSection* sec = desc.FindSection(section);
  if (!sec) {
    VnDebugOutput("ERROR:MenuBase::CreateMenu\n");
    return false;
  }
  // Holds the first Credit key seen so far. A Continue entry gets it only when the Credit line
  // comes earlier in the section; otherwise it gets null.
  MenuKey* credit = nullptr;
  for (MenuKey& k : sec->keys) {
    MenuEntry e;
    e.type = ClassifyKey(k);
    e.key = &k;
    MenuConvertError err;
    bool ok = true;
    switch (e.type) {
      case kEntryLevelBar: {
        auto* it = new LevelBar;
        ok = ConvertLevelBarKey(k, it->value, &err);
        // Building the page puts the current and saved values back to the default from the
        // description, so stored settings have to be applied afterwards.
        k.current = k.saved = k.def = it->value.def;
        e.item.reset(it);
        break;
      }
      case kEntrySelect: {
        auto* it = new SelectItem;
        ok = ConvertSelectKey(k, it->value, &err);
        k.current = k.saved = k.def = it->value.def;
        e.item.reset(it);
        break;
      }
      case kEntryRemove: {
        auto* it = new RemoveItem;
        ok = ConvertRemoveKey(k, it->value, &err);
        e.item.reset(it);
        break;
      }
      case kEntryClearDir: e.item.reset(new ClearDirItem); break;
      case kEntryNetwork: e.item.reset(new NetworkSettingUpdateItem); break;
      case kEntryReadRfid: e.item.reset(new ReadRFIDItem); break;
      case kEntryCredit:
        k.current = k.saved = k.def = 10;
        if (!credit) credit = &k;
        e.item.reset(new CreditItem);
        break;
      case kEntryContinue: {
        k.current = k.saved = k.def = 0;
        auto* it = new ContinueItem;
        it->credit = credit;
        e.item.reset(it);
        break;
      }
      case kEntryPageLink: k.def = 0; break;
      default: break;
    }
    // A bad value is reported, but the entry stays in the list with the converter's fallback, so
    // the rest of the page still works.
    if (!ok) {
      if (!err.debugLine.empty()) VnDebugOutput(err.debugLine.c_str());
      VnMessageBox(k.value.c_str(), err.caption.c_str());
      errors.push_back(err.caption + " " + k.name + "=" + k.value);
    }
    if (e.item) {
      e.item->Init(itf, text, &k);
      e.item->page = this;
    }
    entries.push_back(std::move(e));
  }
  // The exit entry has no key and no item; code that handles entries of every kind must test both
  // pointers.
  MenuEntry exit;
  exit.type = kEntryExit;
  entries.push_back(std::move(exit));
  return true;
}

// True means the page is to be left, for a target page or back. A question gives false and sets
// action and message; the work itself waits for OnYes. Entries with a value of their own give
// false and set nothing.
bool MenuBase::Activate(MenuDescription&) {
  if (cursor < 0 || cursor >= static_cast<int>(entries.size())) return false;
  MenuEntry& e = entries[cursor];
  const char* question = nullptr;
  switch (e.type) {
    case kEntryPageLink:
      action = OpenTarget;
      target = e.key ? e.key->value : "";
      return true;
    case kEntryExit:
      action = Back;
      return true;
    case kEntryRemove: question = "ハイスコアをクリアしますか？"; break;
    case kEntryClearDir: question = "DRIVE D CLEAR"; break;
    case kEntryFactory: question = "設定を初期化しますか？"; break;
    case kEntryCoinClear: question = "COIN CLEAR"; break;
    case kEntryHiscoreClear: question = "HISICORE CLEAR"; break;
    case kEntryNetwork: question = "ネットワーク情報を更新しますか？"; break;
    default: return false;
  }
  action = AskMessage;
  message = question;
  return false;
}

// Acts on the entry under the cursor now, so the cursor must still be where it was when the
// question was asked.
void MenuBase::OnYes(MenuDescription& desc) {
  if (cursor < 0 || cursor >= static_cast<int>(entries.size())) return;
  MenuEntry& e = entries[cursor];
  std::string why;
  switch (e.type) {
    case kEntryRemove: {
      // The cast relies on CreateMenu pairing this type with a RemoveItem. A negative result is a
      // refusal with its reason in why; otherwise it is the number of files removed.
      int n = RemoveDataFiles(static_cast<RemoveItem*>(e.item.get())->value.pattern, platform::dataDir(), &why);
      if (n < 0)
        std::fprintf(stderr, "VnQTestMode: %s refused: %s\n", e.key->name.c_str(), why.c_str());
      else
        std::fprintf(stderr, "VnQTestMode: %s removed %d file(s)\n", e.key->name.c_str(), n);
      break;
    }
    case kEntryClearDir: {
      int n = ClearDataDirectory(platform::dataDir(), platform::programDir(), &why);
      if (n < 0)
        std::fprintf(stderr, "VnQTestMode: %s refused: %s\n", e.key->name.c_str(), why.c_str());
      else
        std::fprintf(stderr, "VnQTestMode: %s removed %d entries\n", e.key->name.c_str(), n);
      break;
    }
    // Resets the keys of every section, not just this page's, and only in memory; no file is
    // written here.
    case kEntryFactory:
      for (MenuSection& s : desc.sections)
        for (MenuKey& k : s.keys) k.current = k.saved = k.def;
      break;
    case kEntryNetwork: static_cast<NetworkSettingUpdateItem*>(e.item.get())->RequestUpdate(); break;
    default: break;  // COIN_CLEAR and HISCORE_CLEAR change nothing
  }
}

void MenuBase::UpdateWith(const MenuInputs& in, MenuDescription& desc) {
  // A waiting answer is handled before anything else, even while busy, and uses up the whole call,
  // so no input is read in it.
  if (answerReady) {
    if (answer) OnYes(desc);
    answerReady = false;
    return;
  }
  if (busy || entries.empty()) return;
  if (in.pressed(MenuInputs::Button1) && Activate(desc)) return;
  const int count = static_cast<int>(entries.size());
  if (in.pressed(MenuInputs::Up)) {
    // Adding count first keeps the left side of % from going negative: with 5 entries, cursor 0
    // gives (0 + 5 - 1) % 5 = 4, the last entry.
    cursor = (cursor + count - 1) % count;
    return;
  }
  if (in.pressed(MenuInputs::Down)) {
    cursor = (cursor + 1) % count;
    return;
  }
  MenuEntry& e = entries[cursor];
  switch (e.type) {
    case kEntryLevelBar: {
      auto* bar = static_cast<LevelBar*>(e.item.get());
      bar->Update(in);
      for (int v = 0; v < 3; ++v) {
        if (e.key->name != kVolumeKeys[v]) continue;
        float* factor = v == 0 ? &g_opMenuMasterVolume : v == 1 ? &g_opMenuBgmVolume : &g_opMenuSeVolume;
        // Maps the bar onto 0 to 1: a value of 80 on a bar from 0 to 100 gives 0.8. The 64-bit
        // subtraction cannot overflow, and Range() is above zero even for a bar whose text was
        // refused.
        const float f = static_cast<float>(static_cast<double>(static_cast<int64_t>(e.key->current) - bar->value.min) /
                                           bar->value.Range());
        const bool changed = f != *factor;
        *factor = f;
        ApplyVolumes(itf, v != 0 && changed);
      }
      break;
    }
    case kEntrySelect:
    case kEntryReadRfid:
    case kEntryContinue:
    case kEntryNetwork: e.item->Update(in); break;
    case kEntryCredit: {
      e.item->Update(in);
      // The first Continue entry depends on the credit key, so it is updated too, but with empty
      // inputs: the button press belongs to the Credit entry alone.
      for (MenuEntry& c : entries)
        if (c.type == kEntryContinue) {
          c.item->Update(MenuInputs::Of(nullptr));
          break;
        }
      break;
    }
    // With 12 entries, right moves the cursor from 1 to 10 and from 5 to 11, as 14 is past the
    // end; from 10 it returns to 1.
    default:
      // an entry without a value: right goes to the other column (the same row, or the last entry)
      if (in.pressed(MenuInputs::Right) && count > kColumnRows)
        cursor = cursor < kColumnRows ? std::min(cursor + kColumnRows, count - 1) : cursor - kColumnRows;
      break;
  }
}

// The master factor scales both others: master 0.5 and SE 0.8 play sound effects at 0.4. Both
// stream groups follow the BGM factor.
void MenuBase::ApplyVolumes(JhInterface2D* i, bool) {
  if (!i) return;
  if (KdxSoundMemory* m = i->GetSoundMemory()) m->SetVolume(g_opMenuMasterVolume * g_opMenuSeVolume);
  if (KdxSoundStream* s = i->GetSoundStream()) {
    s->SetFirstGroupVolume(g_opMenuMasterVolume * g_opMenuBgmVolume);
    s->SetSecondGroupVolume(g_opMenuMasterVolume * g_opMenuBgmVolume);
  }
}

void MenuBase::DrawEntries() {
  const int count = static_cast<int>(entries.size());
  for (int i = 0; i < count; ++i) {
    // Entry 3 is drawn at (64, 144), and entry 10, the second of the right column, at (320, 112).
    int x = 64, y = 96 + 16 * i;
    if (i >= kColumnRows) x = 320, y = 96 + 16 * (i - kColumnRows);
    // While busy all entries share one colour and the cursor star is left out. The colour is set
    // before an item draws, so items inherit it.
    if (busy) {
      text->SetColor(kMenuBusy);
    } else if (i == cursor) {
      text->SetColor(kMenuSelected);
      text->Draw(x - 8, y, "*");
    } else {
      text->SetColor(kMenuWhite);
    }
    MenuEntry& e = entries[i];
    if (e.item) {
      e.item->Draw(x, y);
      continue;
    }
    switch (e.type) {
      case kEntryCoinClear: text->Draw(x, y, "COIN CLEAR"); break;
      case kEntryHiscoreClear: text->Draw(x, y, "HISCORE CLEAR"); break;
      case kEntryExit: text->Draw(x, y, "EXIT"); break;
      default:
        if (e.key && !e.key->value.empty()) text->Draw(x, y, e.key->value);
        break;
    }
  }
  // Back to white, so text drawn after the list does not take the last entry's colour.
  text->SetColor(kMenuWhite);
}

// The title is joined at the pen, so a page named "Sound" is headed "-Sound-" whatever its width.
void MenuBase::Draw() {
  if (!text) return;
  if (!title.empty()) {
    text->Draw(240, 32, "-");
    text->DrawAtPen(title);
    text->DrawAtPen("-");
  }
  DrawEntries();
}

// ---- Top menu ----

bool TopMenu::CreateMenu(MenuDescription& desc, const std::string& section) {
  // A missing key gives an empty string, and Draw leaves that part out.
  auto value = [&](const char* k) {
    const MenuKey* key = desc.FindKey("System", k);
    return key ? key->value : std::string();
  };
  programName = value("ProgramName");
  areaCode = value("AreaCode");
  version = value("Version");
  date = value("Date");
  return MenuBase::CreateMenu(desc, section);
}

void TopMenu::Draw() {
  if (!text) return;
  text->SetColor(kMenuWhite);
  if (!programName.empty()) text->Draw(48, 32, programName);
  // The parts of this line follow each other at the pen, so their order in the code is their order
  // on screen; the date stands 8 pixels apart.
  text->Draw(72, 416, "VERSION ");
  if (!version.empty()) text->DrawAtPen(version);
  if (!areaCode.empty()) text->DrawAtPen(areaCode);
  if (!date.empty()) text->DrawAtPen(date, 8);
  DrawEntries();
}

// ---- Question pages ----

bool YesNoPage::Init(JhInterface2D* i, MenuText* t) {
  itf = i;
  text = t;
  action = None;
  // The page opens on No, so pressing the button straight away declines.
  selection = No;
  return true;
}

void YesNoPage::Update(JhInterface2D* i, MenuDescription&) {
  MenuInputs in = MenuInputs::Of(i);
  // The button closes the page for either answer, and selection tells which one it was. It is
  // tested first, so a direction pressed in the same frame cannot change the answer.
  if (in.pressed(MenuInputs::Button1))
    action = Back;
  else if (in.pressed(MenuInputs::Up))
    selection = Yes;
  else if (in.pressed(MenuInputs::Down))
    selection = No;
}

void YesNoPage::Draw() {
  if (!text) return;
  text->SetColor(kMenuWhite);
  text->Draw(128, 192, message);
  text->SetColor(selection == Yes ? kMenuSelected : kMenuWhite);
  // The blank in " YES" takes the place of the star in the unselected text.
  text->Draw(288, 224, selection == Yes ? "*YES" : " YES");
  text->SetColor(selection == No ? kMenuSelected : kMenuWhite);
  text->Draw(288, 256, selection == No ? "*NO" : " NO");
  text->SetColor(kMenuWhite);
}

bool SaveMenu::Init(JhInterface2D* i, MenuText* t) {
  itf = i;
  text = t;
  action = None;
  // An answer left from an earlier visit must not be taken for a new one.
  answerReady = answer = false;
  return true;
}
