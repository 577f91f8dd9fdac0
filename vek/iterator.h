#pragma once

#include <cstddef>

namespace vek {

// Walks a sequence. hasNext rewinds the iterator when it is exhausted, so it
// can be walked again.
template <class T>
class IIterator {
public:
    virtual ~IIterator() = default;
    virtual void reset() = 0;
    virtual bool hasNext() = 0;
    // Current element; then advances.
    virtual T& next() = 0;
};

// Iterator over a random-access container it does not own.
template <class C, class T = typename C::value_type>
class ContainerIterator : public IIterator<T> {
public:
    ContainerIterator() = default;
    explicit ContainerIterator(C* c) : container(c) {}

    // Points the iterator at another container and rewinds it.
    void setContainer(C* c)
    {
        container = c;
        index = 0;
    }
    C* getContainer() const { return container; }

    void reset() override { index = 0; }
    bool hasNext() override
    {
        if (container && index < container->size())
            return true;
        index = 0;
        return false;
    }
    T& next() override { return (*container)[index++]; }

private:
    C* container = nullptr;
    std::size_t index = 0;
};

} // namespace vek
