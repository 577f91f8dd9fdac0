// One static pointer to the live instance of T: set by T's constructor,
// cleared by its destructor. Nothing checks for a second instance.
#pragma once

template <class T>
class CmnSingleton {
public:
    static T* GetInstance() { return instance_; }

protected:
    explicit CmnSingleton(T* self) {
        instance_ = self;
        base_ = this;
    }
    // Compared as the base: T's part is gone by now.
    virtual ~CmnSingleton() {
        if (base_ == this) {
            instance_ = nullptr;
            base_ = nullptr;
        }
    }

private:
    static inline T* instance_ = nullptr;
    static inline CmnSingleton* base_ = nullptr;
};
