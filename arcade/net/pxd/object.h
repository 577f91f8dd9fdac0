// Base of the XML data-model classes.
#pragma once

namespace PXD {
namespace Object {

class CObject {
 public:
  virtual ~CObject() = default;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
};

}  // namespace Object
}  // namespace PXD
