/*
 * Cuts a comma-separated text into key=value parameters held by an owning list of at most ten.
 * CGameServerInfo keeps the text in a fixed buffer and runs the inherited parser over it. The
 * caller owns the resulting list, looks values up by key and deletes it, which frees the
 * parameters too.
 */
#include "arcade/net/pxd/csv.h"

#include <cstring>
#include <new>

#include "arcade/net/pxd/text.h"

namespace PXD {

namespace CsvParams {

CCsvParams::~CCsvParams() {
  for (int i = 0; i < count_; ++i) delete params_[i];
}

bool CCsvParams::Add(CsvParam::CCsvParam* param) {
  if (!param) return false;
  if (count_ >= kMaxParams) {
    delete param;
    return false;
  }
  params_[count_++] = param;
  return true;
}

const CsvParam::CCsvParam* CCsvParams::GetAt(int index) const {
  return index >= 0 && index < count_ ? params_[index] : nullptr;
}

// The first match wins when a key is repeated. Parameters with an empty key are skipped, so an
// empty search key finds nothing. The returned text lasts only as long as the list.
const char* CCsvParams::Find(const char* key) const {
  if (!key) return nullptr;
  for (int i = 0; i < count_; ++i)
    if (*params_[i]->Key() && std::strcmp(params_[i]->Key(), key) == 0) return params_[i]->Value();
  return nullptr;
}

}  // namespace CsvParams

namespace Csv {

CsvParams::CCsvParams* CCsv::Parse(const char* text) const {
  CsvParams::CCsvParams* list = NewCsvParams();
  if (!list || !text) return list;
  std::string s(text);
  size_t start = 0;
  // "a=1,b,c=x=y" gives a with 1, an empty parameter, and c with x=y. An empty text still yields
  // one empty parameter, a null text none.
  for (;;) {
    size_t comma = s.find(',', start);
    std::string piece = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (list->GetCount() >= CsvParams::CCsvParams::kMaxParams) break;
    CsvParam::CCsvParam* p = NewCsvParam();
    if (!p) break;
    size_t eq = piece.find('=');
    if (eq != std::string::npos) {
      p->SetKey(piece.substr(0, eq).c_str());
      p->SetValue(piece.substr(eq + 1).c_str());
    }
    list->Add(p);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

}  // namespace Csv

namespace GameServerInfo {

CGameServerInfo::CGameServerInfo() { std::memset(text_, 0, sizeof text_); }

void CGameServerInfo::SetText(const char* text) { Text::CopyField(text_, sizeof text_, text); }

}  // namespace GameServerInfo

Csv::CCsv* NewCsv() { return new (std::nothrow) Csv::CCsv; }
GameServerInfo::CGameServerInfo* NewGameServerInfo() { return new (std::nothrow) GameServerInfo::CGameServerInfo; }
CsvParams::CCsvParams* NewCsvParams() { return new (std::nothrow) CsvParams::CCsvParams; }
CsvParam::CCsvParam* NewCsvParam() { return new (std::nothrow) CsvParam::CCsvParam; }

}  // namespace PXD
