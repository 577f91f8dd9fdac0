/*
 * Wraps two pugixml documents: one holds the request or reply, the other holds elements that are
 * not attached yet. A request is built by making elements aside, moving them under the root with
 * AppendChild and writing the result with Text; a reply goes through Load and is then read with
 * Select, ChildText, Attribute and Elements. Texts are converted at this boundary, to UTF-8 on the
 * way in and to Shift-JIS on the way out. Node handles point into the documents and end with their
 * content.
 */
#include "arcade/net/pxd/xml.h"

#include <cstring>
#include <new>
#include <sstream>

#include "arcade/net/pxd/text.h"

namespace PXD {
namespace Xml {

namespace {

// Null counts as an empty text and succeeds; false means that the conversion failed.
bool toUtf8(const char* sjis, std::string& out) {
  if (!sjis) {
    out.clear();
    return true;
  }
  return Text::SjisToUtf8(sjis, out);
}

}  // namespace

CXml::CXml() {
  try {
    doc_.reset(new pugi::xml_document);
    scratch_.reset(new pugi::xml_document);
  } catch (...) {
    // Drops both documents together, so that a check of doc_ also answers for scratch_.
    doc_.reset();
    scratch_.reset();
  }
}

CXml::~CXml() = default;

void CXml::Clear() {
  if (!doc_) return;
  doc_->reset();
  scratch_->reset();
  // The stored handles would otherwise point at nodes that the resets have freed.
  declaration_ = pugi::xml_node();
  root_ = pugi::xml_node();
}

bool CXml::Declaration(const char* version, const char* encoding) {
  if (!doc_ || !version || !encoding) return false;
  try {
    // Nodes are appended at the end, so this must be called before Root for the declaration to
    // stand first.
    pugi::xml_node d = doc_->append_child(pugi::node_declaration);
    d.append_attribute("version").set_value(version);
    d.append_attribute("encoding").set_value(encoding);
    declaration_ = d;
    return bool(d);
  } catch (...) {
    return false;
  }
}

pugi::xml_node CXml::Root() {
  if (!doc_) return pugi::xml_node();
  try {
    root_ = doc_->append_child("root");
  } catch (...) {
    root_ = pugi::xml_node();
  }
  return root_;
}

pugi::xml_node CXml::Element(const char* name) {
  if (!doc_ || !name) return pugi::xml_node();
  try {
    // The element is made in the scratch document, so it does not show up in Text until
    // AppendChild attaches it.
    return scratch_->append_child(name);
  } catch (...) {
    return pugi::xml_node();
  }
}

pugi::xml_node CXml::TextElement(const char* name, const char* text) {
  pugi::xml_node e = Element(name);
  std::string utf8;
  if (!e || !toUtf8(text, utf8)) return pugi::xml_node();
  if (!utf8.empty()) e.text().set(utf8.c_str());
  return e;
}

pugi::xml_node CXml::AppendChild(pugi::xml_node parent, pugi::xml_node child) {
  if (!doc_ || !parent || !child) return pugi::xml_node();
  try {
    // pugixml moves nodes only within one document, so an element from scratch_ fails here and
    // takes the copy path below.
    pugi::xml_node moved = parent.append_move(child);
    if (!moved) {
      moved = parent.append_copy(child);
      // Removing the source after the copy completes the move. The caller's handle to it is then
      // dead, and the returned node must be used instead.
      if (moved && child.parent()) child.parent().remove_child(child);
    }
    return moved;
  } catch (...) {
    return pugi::xml_node();
  }
}

pugi::xml_node CXml::AppendTextChild(pugi::xml_node parent, const char* name, const char* text) {
  if (!doc_ || !parent || !name) return pugi::xml_node();
  std::string utf8;
  // Converting before the element is created leaves the parent unchanged when the text cannot be
  // converted.
  if (!toUtf8(text, utf8)) return pugi::xml_node();
  try {
    pugi::xml_node e = parent.append_child(name);
    if (e && !utf8.empty()) e.text().set(utf8.c_str());
    return e;
  } catch (...) {
    return pugi::xml_node();
  }
}

bool CXml::Load(const char* text) {
  if (!doc_ || !text) return false;
  std::string utf8;
  if (!toUtf8(text, utf8)) return false;
  try {
    // The encoding is stated because the buffer has just been converted to UTF-8, whatever a
    // declaration inside it says. Text consisting only of white space is kept.
    pugi::xml_parse_result r = doc_->load_buffer(utf8.data(), utf8.size(),
                                                 pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata,
                                                 pugi::encoding_utf8);
    if (!r) {
      // A failed parse can leave a partial tree, so it is dropped and later selects find nothing.
      doc_->reset();
      root_ = pugi::xml_node();
      return false;
    }
    root_ = doc_->document_element();
    return true;
  } catch (...) {
    root_ = pugi::xml_node();
    return false;
  }
}

bool CXml::Text(std::string& out) const {
  out.clear();
  if (!doc_) return false;
  try {
    std::ostringstream s;
    // Written without indentation or line breaks, and without an XML declaration even if one was
    // added.
    doc_->save(s, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return Text::Utf8ToSjis(s.str(), out);
  } catch (...) {
    return false;
  }
}

pugi::xml_node CXml::Select(const char* xpath) const {
  if (!doc_ || !xpath) return pugi::xml_node();
  try {
    // Gives the first match in document order, or a null node when there is none.
    return doc_->select_node(xpath).node();
  } catch (...) {  // malformed path, or no memory
    return pugi::xml_node();
  }
}

bool CXml::ChildText(pugi::xml_node node, const char* name, std::string& out) const {
  out.clear();
  if (!node || !name) return false;
  pugi::xml_node c = node.child(name);
  // An element that is present but empty passes this check and returns true with an empty text.
  if (!c) return false;
  return Text::Utf8ToSjis(c.text().get(), out);
}

bool CXml::Attribute(pugi::xml_node node, const char* name, std::string& out) const {
  out.clear();
  if (!node || !name) return false;
  pugi::xml_attribute a = node.attribute(name);
  // Unlike ChildText, an attribute with an empty value counts as absent.
  if (!a || !*a.value()) return false;
  return Text::Utf8ToSjis(a.value(), out);
}

std::vector<pugi::xml_node> CXml::Elements(pugi::xml_node node, const char* name) const {
  std::vector<pugi::xml_node> list;
  if (!node || !name) return list;
  try {
    for (pugi::xml_node n = node.first_child(); n;) {
      // A matching element is listed and its own descendants are searched as well, so nested
      // matches also appear.
      if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) list.push_back(n);
      // Depth-first walk over the descendants, in document order.
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n && n != node && !n.next_sibling()) n = n.parent();
      // Climbing back to the start node ends the walk before it could reach the siblings of that
      // node.
      if (!n || n == node) break;
      n = n.next_sibling();
    }
  } catch (...) {
    // A failure gives an empty list instead of a partial one.
    list.clear();
  }
  return list;
}

CXml* NewXml() {
  CXml* x = new (std::nothrow) CXml;
  // The constructor swallows its exceptions, so a failed allocation inside it shows only through
  // IsValid.
  if (x && !x->IsValid()) {
    delete x;
    return nullptr;
  }
  return x;
}

}  // namespace Xml
}  // namespace PXD
