// XML document of a request or reply. Texts given to and taken from it are in
// Shift-JIS; the DOM itself holds UTF-8. No exception leaves it: failures give
// none (a null node or false).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace PXD {
namespace Xml {

class CXml {
 public:
  CXml();
  ~CXml();
  CXml(const CXml&) = delete;
  CXml& operator=(const CXml&) = delete;

  bool IsValid() const { return doc_ != nullptr; }
  void Clear();
  bool Declaration(const char* version, const char* encoding);
  pugi::xml_node Root();
  pugi::xml_node Element(const char* name);
  pugi::xml_node TextElement(const char* name, const char* text);
  pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* name, const char* text);
  // Attaches a node made by Element/TextElement (kept aside until appended).
  pugi::xml_node AppendChild(pugi::xml_node parent, pugi::xml_node child);
  // Parses a Shift-JIS text; false when it is not well-formed.
  bool Load(const char* text);
  // The document as Shift-JIS text; false on failure.
  bool Text(std::string& out) const;
  pugi::xml_node Select(const char* xpath) const;
  // Owned Shift-JIS text of the first child named `name`; false when absent.
  bool ChildText(pugi::xml_node node, const char* name, std::string& out) const;
  bool Attribute(pugi::xml_node node, const char* name, std::string& out) const;
  std::vector<pugi::xml_node> Elements(pugi::xml_node node, const char* name) const;

  pugi::xml_node DocumentElement() const { return root_; }

 private:
  std::unique_ptr<pugi::xml_document> doc_;
  std::unique_ptr<pugi::xml_document> scratch_;  // holds elements not yet attached
  pugi::xml_node declaration_;
  pugi::xml_node root_;
};

// Factory; null when memory runs out.
CXml* NewXml();

}  // namespace Xml
}  // namespace PXD
