// The headless screen: windows exist only as their surfaces, titles and
// visibility. Nothing is shown and no input ever arrives, so Wait returns
// at once (a message loop on a virtual clock must never sleep here).
#include "display/display.h"

#include <map>

namespace display {

namespace {

struct HeadlessWindow {
  Surface *surface;
  std::string title;
  bool visible;
};

class HeadlessBackend : public Backend {
public:
  bool Headless() const override { return true; }
  int Open(Surface *surface, const std::string &title, bool visible, OpenOptions = {}) override {
    windows[++lastId] = {surface, title, visible};
    return lastId;
  }
  void Close(int id) override { windows.erase(id); }
  void SetTitle(int id, const std::string &title) override {
    if (auto it = windows.find(id); it != windows.end())
      it->second.title = title;
  }
  void SetVisible(int id, bool visible) override {
    if (auto it = windows.find(id); it != windows.end())
      it->second.visible = visible;
  }
  void SurfaceResized(int) override {}
  std::string Title(int id) const override {
    auto it = windows.find(id);
    return it == windows.end() ? std::string() : it->second.title;
  }
  void Present() override {}
  void Wait(int, std::vector<InputEvent> &) override {}

private:
  std::map<int, HeadlessWindow> windows;
  int lastId = 0; // ids start at 1: 0 means "no window" to callers
};

} // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

} // namespace display
