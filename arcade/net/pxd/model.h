// Model and controller bases of the card, session and ranking data classes.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/net/pxd/object.h"
#include "arcade/net/pxd/xml.h"

namespace PXD {

namespace Session {
class CSession;
}

namespace Model {

class CModel : public Object::CObject {
 public:
  static constexpr size_t kCardIdSize = 17;
  CModel();
  virtual void Clear();
  virtual void SetCardId(const char* cardId);
  virtual const char* GetCardId() const { return cardId_; }

 protected:
  char cardId_[kCardIdSize];
};

}  // namespace Model

namespace AppModel {
class CAppModel : public Model::CModel {};
}  // namespace AppModel

namespace RequestInfo {

// Shop and cabinet record sent as the "info" element of a request.
class CRequestInfo : public Model::CModel {
 public:
  CRequestInfo();
  void Clear() override;
  int32_t shopId;
  char shopName[36];
  char prefName[33];
  char shopIpAddr[33];
  char localIpAddr[33];
  char macAddr[65];
  int32_t gameId;
};

}  // namespace RequestInfo

namespace Controller {

class CController : public Object::CObject {
 public:
  CController();
  ~CController() override;
  virtual void DropDocument();
  virtual void SetCardId(const char* cardId);
  virtual const char* GetCardId() const { return cardId_; }
  // The record is copied; null clears it.
  virtual void SetInfo(const RequestInfo::CRequestInfo* info);
  virtual const RequestInfo::CRequestInfo* GetInfo() const { return info_; }
  // Reads "/root/session" of a UTF-8 reply; null when it does not load.
  virtual Session::CSession* ParseSession(const char* replyUtf8);
  virtual void SetDocument(Xml::CXml* xml);
  virtual Xml::CXml* GetDocument() const { return xml_; }
  virtual pugi::xml_node MakeInfoElement();
  virtual pugi::xml_node MakeDataElement();
  // The UTF-8 request text with `data` (may be null) under "root"; false on failure.
  virtual bool BuildRequest(pugi::xml_node data, std::string& requestUtf8);

 protected:
  // Reply-reading pattern: UTF-8 → Shift-JIS, load, select the record node.
  pugi::xml_node LoadReply(const char* replyUtf8, const char* xpath);
  // Shift-JIS text of a child, "" when absent.
  std::string Child(pugi::xml_node node, const char* name) const;
  bool HasChild(pugi::xml_node node, const char* name) const;

  Xml::CXml* xml_;
  char cardId_[Model::CModel::kCardIdSize];
  RequestInfo::CRequestInfo* info_;
};

}  // namespace Controller

namespace AppController {

class CAppController : public Controller::CController {
 public:
  virtual pugi::xml_node MakeRequestData() { return MakeDataElement(); }
  virtual pugi::xml_node MakeUpdateData() { return MakeDataElement(); }
  virtual pugi::xml_node MakeSelectData() { return MakeDataElement(); }
  virtual pugi::xml_node MakeListData() { return MakeDataElement(); }
};

}  // namespace AppController

}  // namespace PXD
