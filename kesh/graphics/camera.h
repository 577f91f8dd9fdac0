// The camera: view and projection of the sprites drawn in 3D space. The
// orthographic one looks at the screen so that one unit is a pixel, the origin
// at the bottom-left corner and y upward.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "kesh/graphics/graphics.h"

struct KdxgCOStateType {
  float x = 0, y = 0, zoom = 1.0f, angle = 0;  // angle in degrees
};

struct KdxgCOFuncStateType {
  KdxgCOStateType state;
  void (*callback)(d3d9::Device* device, KdxgCOStateType* state, void* user) = nullptr;
  void* user = nullptr;
};

template <class S, class F>
class KdxgCameraBase {
public:
  struct FuncRecord {
    std::string name;
    F* func = nullptr;
  };

  virtual void SetDefaultView() {}
  virtual void BuildMatrices(const S& state) = 0;
  virtual ~KdxgCameraBase() = default;
  virtual void Release();

  bool Create(KdxGraphics* graphics);
  bool Init(d3d9::Device* device);
  void Update();
  // Files the state the user drives; null stops the checks.
  void SetFuncState(const char* name, F* func);

protected:
  d3d9::Device* device_ = nullptr;
  std::map<std::string, std::unique_ptr<S>> cameras_;
  std::unique_ptr<FuncRecord> func_;
  std::unique_ptr<S> cached_;
  bool rebuild_ = false;
  int resolution_ = 0;
};

class KdxgCamera_Ortho : public KdxgCameraBase<KdxgCOStateType, KdxgCOFuncStateType> {
public:
  ~KdxgCamera_Ortho() override = default;
  void SetDefaultView() override;
  void BuildMatrices(const KdxgCOStateType& state) override;
};

extern template class KdxgCameraBase<KdxgCOStateType, KdxgCOFuncStateType>;
