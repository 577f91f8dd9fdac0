// Failure reporting of the library: an operation throws a VornError<T> by
// pointer inside itself and its one handler turns it back into the result, so
// no error leaves a public operation.
#pragma once


template <class T>
class VornError {
public:
  explicit VornError(T v) : value(v) {}
  virtual ~VornError() = default;
  T value;
};

// Base of the input devices.
class KdxIDevBase {
public:
  virtual ~KdxIDevBase() = default;
  // Gives back every device resource; the object can be created again.
  virtual void Release() = 0;
};

// Releases an interface held in `p` and clears it; the count Release gave, or 0
// for a null variable.
template <class I>
unsigned long KdxSafeRelease(I*& p) {
  if (!p) return 0;
  unsigned long n = p->Release();
  p = nullptr;
  return n;
}
