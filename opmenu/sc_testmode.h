// The test-mode scene (scene 0): the pages of "testMode.ini", one shown at a
// time, the stack of pages the operator came from, the shared yes/no page,
// and on leaving the settings file written and uploaded.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kesh/graphics/sprite.h"
#include "kesh/graphics/text_texture.h"
#include "opmenu/jh_main.h"
#include "opmenu/menu_description.h"
#include "opmenu/pages.h"
#include "opmenu/test_pages.h"

class SC_TestMode : public VnQTestModeSceneBase {
public:
  SC_TestMode(int sceneId, VnInterfaceBaseType* itf);
  ~SC_TestMode() override;
  bool Init() override;
  void Exit() override;
  void Update(VnChangeSceneParam<int>& change) override;
  void Draw() override;
  void AfterUpdate(int) override {}

  void OpenPage(const std::string& name);
  void GoBack(VnChangeSceneParam<int>& change);
  void Ask(const std::string& message);
  void AskSave();
  void Quit(VnChangeSceneParam<int>& change);

  PageBase* CurrentPage() const { return current_; }
  PageBase* FindPage(const std::string& name) const;
  const std::vector<PageBase*>& Pages() const { return pages_; }
  const std::vector<PageBase*>& PageStack() const { return stack_; }
  MenuDescription& Edited() { return edited_; }
  MenuDescription& Loaded() { return loaded_; }
  MenuText& Text() { return text_; }
  bool SaveAsked() const { return saveAsked_; }
  bool SaveChosen() const { return saveChosen_; }
  // Not empty when the menu cannot run; shown with "ERROR:" and the test switch leaves.
  const std::string& StartError() const { return startError_; }
  // False while the cabinet I/O is not ready: the screen says so and the
  // test switch (Escape at a desk) leaves without saving.
  bool CabinetReady() const { return ioReady_; }

  // Where the description and the settings file are (defaults: beside the
  // program, and "D:/game0000.ini"); set before Init.
  std::string descriptionPath;
  std::string settingsPath;
  // Bound of the wait for the upload's reply.
  uint32_t uploadWaitMs = 15000;
  // Results of the way out, for the log and tests: 1 written, 0 not asked to, -1 failed.
  int written = 0;
  bool uploaded = false;

private:
  JhInterface2D* Itf() const;
  void prvCreateMenu();
  void Upload();

  MenuDescription edited_, loaded_;
  std::unique_ptr<KdxgFontTextTexture> texture_;
  MenuText text_;
  KLSPRITEID sprite_;
  bool hasSprite_ = false;
  std::vector<PageBase*> pages_;
  PageBase* current_ = nullptr;
  std::vector<PageBase*> stack_;
  YesNoPage* question_ = nullptr;
  SaveMenu* savePage_ = nullptr;
  CabinetTests tests_;
  bool saveAsked_ = false;
  bool saveChosen_ = false;
  std::string startError_;
  bool exited_ = false;
  bool ioReady_ = true;
  bool testSeen_ = true;  // held when the menu came: only a new press leaves
};
