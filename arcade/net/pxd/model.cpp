/*
 * Gives the controllers their shared base: a card id, one owned XML document and a private copy of
 * the request info. Requests are put together in that document and leave as UTF-8; replies are
 * converted to Shift-JIS and loaded into it. Because both uses share the document, the nodes of a
 * loaded reply must be read before the next request is built or reply loaded.
 */
#include "arcade/net/pxd/model.h"

#include <cstring>
#include <new>

#include "arcade/net/pxd/session.h"
#include "arcade/net/pxd/text.h"

namespace PXD {

namespace Model {

CModel::CModel() { std::memset(cardId_, 0, sizeof cardId_); }
void CModel::Clear() { std::memset(cardId_, 0, sizeof cardId_); }
void CModel::SetCardId(const char* cardId) { Text::CopyField(cardId_, sizeof cardId_, cardId); }

}  // namespace Model

namespace RequestInfo {

CRequestInfo::CRequestInfo() { Clear(); }

void CRequestInfo::Clear() {
  Model::CModel::Clear();
  shopId = 0;
  gameId = 0;
  std::memset(shopName, 0, sizeof shopName);
  std::memset(prefName, 0, sizeof prefName);
  std::memset(shopIpAddr, 0, sizeof shopIpAddr);
  std::memset(localIpAddr, 0, sizeof localIpAddr);
  std::memset(macAddr, 0, sizeof macAddr);
}

}  // namespace RequestInfo

namespace Controller {

CController::CController() : xml_(Xml::NewXml()), info_(nullptr) {
  std::strcpy(cardId_, "0000000000000000");
}

CController::~CController() {
  delete xml_;
  delete info_;
}

// Afterwards the builders give empty nodes or false and LoadReply an empty node, until SetDocument
// supplies another document.
void CController::DropDocument() {
  delete xml_;
  xml_ = nullptr;
}

void CController::SetCardId(const char* cardId) { Text::CopyField(cardId_, sizeof cardId_, cardId); }

// A failed allocation leaves info_ null, the same state as passing null, and requests then go out
// without "info".
void CController::SetInfo(const RequestInfo::CRequestInfo* info) {
  delete info_;
  info_ = info ? new (std::nothrow) RequestInfo::CRequestInfo(*info) : nullptr;
}

// Takes ownership. Handing back the current document must do nothing, or it would be deleted while
// still in use.
void CController::SetDocument(Xml::CXml* xml) {
  if (xml == xml_) return;
  delete xml_;
  xml_ = xml;
}

pugi::xml_node CController::MakeInfoElement() {
  if (!xml_ || !info_) return pugi::xml_node();
  pugi::xml_node info = xml_->Element("info");
  if (!info) return info;
  xml_->AppendTextChild(info, "card_id", info_->GetCardId());
  xml_->AppendTextChild(info, "tenpo_id", Text::FromInt32(info_->shopId).c_str());
  xml_->AppendTextChild(info, "tenpo_name", info_->shopName);
  xml_->AppendTextChild(info, "pref_name", info_->prefName);
  xml_->AppendTextChild(info, "tenpo_ip_addr", info_->shopIpAddr);
  xml_->AppendTextChild(info, "local_ip_addr", info_->localIpAddr);
  xml_->AppendTextChild(info, "mac_addr", info_->macAddr);
  xml_->AppendTextChild(info, "game_id", Text::FromInt32(info_->gameId).c_str());
  return info;
}

pugi::xml_node CController::MakeDataElement() {
  if (!xml_) return pugi::xml_node();
  return xml_->Element("data");
}

// The order matters: data is copied out, the document is cleared, then info goes before data under
// the root. An absent info is left out and the request still succeeds, while a failure to add data
// ends in false.
bool CController::BuildRequest(pugi::xml_node data, std::string& requestUtf8) {
  requestUtf8.clear();
  if (!xml_) return false;
  // `data` lives in the document's scratch area; keep it while the document is rebuilt.
  pugi::xml_document keep;
  if (data) keep.append_copy(data);
  xml_->Clear();
  if (!xml_->Declaration("1.0", "UTF-8")) return false;
  pugi::xml_node root = xml_->Root();
  if (!root) return false;
  pugi::xml_node info = MakeInfoElement();
  if (info) xml_->AppendChild(root, info);
  if (keep.first_child() && !root.append_copy(keep.first_child())) return false;
  std::string sjis;
  if (!xml_->Text(sjis)) return false;
  return Text::SjisToUtf8(sjis, requestUtf8);
}

// An empty node stands for each failure: no document, null text, failed conversion, a text that
// does not load or no element at the path, so callers need a single test.
pugi::xml_node CController::LoadReply(const char* replyUtf8, const char* xpath) {
  if (!xml_ || !replyUtf8) return pugi::xml_node();
  std::string sjis;
  if (!Text::Utf8ToSjis(replyUtf8, sjis)) return pugi::xml_node();
  if (!xml_->Load(sjis.c_str())) return pugi::xml_node();
  return xml_->Select(xpath);
}

// An empty string is also the answer once the document has been dropped.
std::string CController::Child(pugi::xml_node node, const char* name) const {
  std::string s;
  if (xml_) xml_->ChildText(node, name, s);
  return s;
}

bool CController::HasChild(pugi::xml_node node, const char* name) const { return node && node.child(name); }

// Leaves the player id at the 0 set by the session's constructor; ParseSessionReply fills it in.
Session::CSession* CController::ParseSession(const char* replyUtf8) {
  pugi::xml_node n = LoadReply(replyUtf8, "/root/session");
  if (!n) return nullptr;
  Session::CSession* s = NewSession();
  if (!s) return nullptr;
  s->SetCardId(Child(n, "card_id").c_str());
  s->SetMacAddr(Child(n, "mac_addr").c_str());
  s->SetSessionId(Child(n, "session_id").c_str());
  s->SetExpires(Text::ToInt32(Child(n, "expires").c_str()));
  return s;
}

}  // namespace Controller
}  // namespace PXD
