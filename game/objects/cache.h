#pragma once
// Per-type object caches: disposed objects are kept as raw storage and
// reused last-in first-out; the caches report themselves in the Game's dump.
#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/objects/properties.h"

namespace strivalon {

class CacheInfo {
public:
    // Joins the process-wide list (entries are never removed).
    CacheInfo();
    virtual ~CacheInfo() = default;
    virtual std::string getInfo() = 0;
};

int getCacheInfoCount();
CacheInfo* getCacheInfo(int index);
// "  Name : N\n" for every cache, in the order of first use.
std::string cacheReport();

template <class T>
class TCache : public CacheInfo {
public:
    static TCache& getInstance() {
        static TCache cache;
        return cache;
    }

    // The last disposed storage again, or new storage; a default-constructed T.
    T* create() {
        if (!free_.empty()) {
            void* p = free_.back();
            T* t = new (p) T();   // a throw leaves the storage on the free list
            free_.pop_back();
            return t;
        }
        void* p = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
        T* t;
        try {
            t = new (p) T();
        } catch (...) {
            ::operator delete(p, std::align_val_t(alignof(T)));
            throw;
        }
        owned_.push_back(t);
        return t;
    }
    // Runs the destructor in place and keeps the storage.
    void recycle(T* t) {
        t->~T();
        free_.push_back(t);
    }

    std::string getInfo() override {
        std::string s;
        appendf(s, "%s : %d\n", className(typeid(T)).c_str(), static_cast<int>(owned_.size()));
        return s;
    }
    size_t getOwnedCount() const { return owned_.size(); }
    size_t getFreeCount() const { return free_.size(); }

    // At exit: live objects are destroyed, free storage only released.
    ~TCache() override {
        std::vector<void*> spare(free_.begin(), free_.end());
        std::sort(spare.begin(), spare.end());
        for (T* t : owned_) {
            if (!std::binary_search(spare.begin(), spare.end(), static_cast<void*>(t))) t->~T();
            ::operator delete(static_cast<void*>(t), std::align_val_t(alignof(T)));
        }
    }

private:
    TCache() = default;
    std::vector<T*> owned_;
    std::vector<void*> free_;
};

} // namespace strivalon
