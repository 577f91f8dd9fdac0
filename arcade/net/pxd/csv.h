// Comma-separated key=value texts (the game-server information).
#pragma once
#include <memory>
#include <string>

#include "arcade/net/pxd/object.h"

namespace PXD {
namespace CsvParam {

class CCsvParam : public Object::CObject {
 public:
  virtual void SetKey(const char* key) { key_ = key ? key : ""; }
  virtual void SetValue(const char* value) { value_ = value ? value : ""; }
  virtual const char* Key() const { return key_.c_str(); }
  virtual const char* Value() const { return value_.c_str(); }

 private:
  std::string key_;
  std::string value_;
};

}  // namespace CsvParam

namespace CsvParams {

class CCsvParams : public Object::CObject {
 public:
  static constexpr int kMaxParams = 10;
  ~CCsvParams() override;
  // Takes ownership; false (and the parameter freed) when the list is full.
  bool Add(CsvParam::CCsvParam* param);
  int GetCount() const { return count_; }
  const CsvParam::CCsvParam* GetAt(int index) const;
  // Value of the first parameter whose key matches exactly; null when none.
  const char* Find(const char* key) const;

 private:
  CsvParam::CCsvParam* params_[kMaxParams] = {};
  int count_ = 0;
};

}  // namespace CsvParams

namespace Csv {

class CCsv : public Object::CObject {
 public:
  // Splits at every "," and each piece at its first "="; a piece without "="
  // gives an empty parameter; only the first ten are kept. Null on no memory.
  virtual CsvParams::CCsvParams* Parse(const char* text) const;
};

}  // namespace Csv

namespace GameServerInfo {

class CGameServerInfo : public Csv::CCsv {
 public:
  static constexpr size_t kTextSize = 129;
  CGameServerInfo();
  // Keeps at most 128 characters of the text.
  void SetText(const char* text);
  const char* GetText() const { return text_; }
  CsvParams::CCsvParams* Parse() const { return Csv::CCsv::Parse(text_); }
  using Csv::CCsv::Parse;

 private:
  char text_[kTextSize];
};

}  // namespace GameServerInfo

Csv::CCsv* NewCsv();
GameServerInfo::CGameServerInfo* NewGameServerInfo();
CsvParams::CCsvParams* NewCsvParams();
CsvParam::CCsvParam* NewCsvParam();

}  // namespace PXD
