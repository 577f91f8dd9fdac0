// Coins and credits: the count by the cabinet's coin and credit settings, and
// its display in a corner of the screen from the glyphs of a digit texture.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kesh/graphics/graphics.h"
#include "kesh/graphics/texture.h"

class KdxSoundMemory;

class KCoinCreditCtrl {
public:
  static constexpr int kMaxCredits = 9;
  // Either setting 0 is free play.
  KCoinCreditCtrl(int creditSetting, int coinSetting);
  virtual ~KCoinCreditCtrl() = default;

  bool Reset();
  // One frame; a pulse counts one coin.
  void Update(bool coinPulse);

  int GetCreditsPerUnit() const { return creditsPerUnit_; }
  int GetCoinsPerUnit() const { return coinsPerUnit_; }
  bool IsFreePlay() const { return freePlay_; }
  int GetCredits() const { return credits_; }
  void SetCredits(int c) { credits_ = c < 0 ? 0 : c > kMaxCredits ? kMaxCredits : c; }
  int GetRemainder() const { return remainder_; }
  bool GetCoinPulse() const { return pulse_; }
  bool IsChanged() const { return changed_; }

private:
  int creditsPerUnit_, coinsPerUnit_;
  bool freePlay_;
  int credits_ = 0, remainder_ = 0;
  bool pulse_ = false, changed_ = false;
};

struct KdxgCoinLayout {
  KdxgTexture* digits = nullptr;
  int x1 = 0, y1 = 0;  // first line
  int x2 = 0, y2 = 0;  // second line (its centre)
};

struct KdxgCoinCreditParam {
  KdxGraphics* graphics = nullptr;
  KCoinCreditCtrl* credits = nullptr;
  KdxSoundMemory* sound = nullptr;
  const char* coinSound = nullptr;
  std::vector<KdxgCoinLayout> layouts;
};

class KdxgCoinCreditCtrl {
public:
  enum Number { NumNone = -1, NumCredits = 0, NumRemainder = 1, NumCoinsPerUnit = 2, NumCoinsNeeded = 3 };
  struct Glyph {
    int number;
    int frame;  // base frame
  };
  enum Mode { InsertCoin = 0, CoinsInserted = 1, Credits = 2 };

  KdxgCoinCreditCtrl();
  virtual ~KdxgCoinCreditCtrl();

  bool Create(const KdxgCoinCreditParam& p);
  void Release();
  void Update();
  bool DrawAll();

  // The three switches (all off after Create).
  void SetBlinkFirst(bool on) { blinkFirst_ = on; }
  void SetBlinkSecond(bool on) { blinkSecond_ = on; }
  void SetDrawSecond(bool on) { drawSecond_ = on; }
  // Milliseconds; the system's millisecond clock unless a test gives one.
  void SetClock(std::function<uint32_t()> clock);

  int GetMode() const { return mode_; }
  bool IsFirstShown() const { return shown_[0]; }
  bool IsSecondShown() const { return shown_[1]; }
  const std::vector<Glyph>& GetLine(int i) const { return lines_[i]; }
  // The frame a glyph is drawn with: base + its number capped at 9.
  int FrameOf(const Glyph& g) const;

private:
  bool BuildQuads();
  bool WriteQuads();
  bool Draw(int line);
  bool Allowed(int line, const Glyph& g) const;
  KdxgTData* Frame(int frame) const;

  KdxGraphics* graphics_ = nullptr;
  KCoinCreditCtrl* credits_ = nullptr;
  KdxSoundMemory* sound_ = nullptr;
  std::string soundName_;
  std::vector<KdxgCoinLayout> layouts_;
  std::vector<std::map<int, float>> widths_;  // per layout: second-line frame -> width
  d3d9::VertexBuffer* vb_ = nullptr;
  std::vector<Glyph> lines_[2];
  bool shown_[2] = {false, false};
  int mode_ = 0;
  bool blinkFirst_ = false, blinkSecond_ = false, drawSecond_ = false;
  uint32_t blinkStart_ = 0;
  size_t layout_ = 0;
  bool enabled_ = false;
  std::function<uint32_t()> clock_;
};

// Milliseconds of a monotonic clock.
uint32_t KdxTimeGetTime();
