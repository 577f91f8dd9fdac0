// Named resources of a controller: owned by name, each with a group id.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kesh {

template <class T>
class NamedMap {
public:
  T* find(const char* name) const {
    if (!name) return nullptr;
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : it->second.get();
  }
  bool has(const char* name) const { return name && map_.count(name); }
  // Files `item` under `name`; false (and `item` freed) when the name is taken.
  bool add(const char* name, T* item) {
    std::unique_ptr<T> p(item);
    return name && map_.emplace(name, std::move(p)).second;
  }
  void remove(const char* name) { map_.erase(name); }
  void removeGroup(int group) {
    std::vector<std::string> names;
    for (auto& kv : map_)
      if (kv.second->group == group) names.push_back(kv.first);
    for (auto& n : names) map_.erase(n);
  }
  void clear() { map_.clear(); }
  size_t size() const { return map_.size(); }

private:
  std::map<std::string, std::unique_ptr<T>> map_;
};

}  // namespace kesh
