// One static pointer to the live instance of T: set by T's constructor,
// cleared by its destructor. Nothing checks for a second instance.
#pragma once

template <class T>
class CmnSingleton {
public:
    static T* GetInstance() { return instance_; }

protected:
    explicit CmnSingleton(T* self) { instance_ = self; }
    virtual ~CmnSingleton() {
        if (instance_ == static_cast<T*>(this)) instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};
