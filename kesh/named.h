// The convention of controllers of named resources: an open flag set by Init
// and cleared by Release, resources owned by name with a group id each.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kesh {

template <class T>
class NamedCtrl {
public:
  virtual ~NamedCtrl() = default;
  // Removes every resource and opens the controller.
  bool Init() {
    items_.clear();
    open_ = true;
    return true;
  }
  // Removes every resource and closes the controller.
  void Release() {
    items_.clear();
    open_ = false;
  }
  // Removes every resource of the group (collects the names, then drops each).
  bool ReleaseGroup(int group) {
    std::vector<std::string> names;
    for (auto& kv : items_)
      if (kv.second->group == group) names.push_back(kv.first);
    for (auto& n : names) drop(n);
    return true;
  }
  T* Find(const char* name) const {
    if (!name) return nullptr;
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
  }
  bool IsOpen() const { return open_; }

protected:
  bool has(const char* name) const { return name && items_.count(name); }
  // Files `item` under `name`; false (and `item` freed) when the name is taken.
  bool file(const char* name, T* item) {
    std::unique_ptr<T> p(item);
    return name && items_.emplace(name, std::move(p)).second;
  }
  // False when closed or for a null name; a missing name is success.
  bool releaseOne(const char* name) {
    if (!open_ || !name) return false;
    drop(name);
    return true;
  }
  // Takes a resource out of the map; a controller may keep it for later freeing.
  virtual void drop(const std::string& name) { items_.erase(name); }

  std::map<std::string, std::unique_ptr<T>> items_;
  bool open_ = false;
};

}  // namespace kesh
