#include "os2/resources.h"

#include <atomic>

namespace os2 {

namespace {

std::atomic<const ModuleResources*> programResources{nullptr};

template <typename Resource>
const Resource* findIn(std::span<const Resource> resources, ULONG id) {
  for (const Resource& resource : resources) {
    if (resource.id == id) return &resource;
  }
  return nullptr;
}

const ModuleResources* module(HMODULE handle) {
  return handle == 0 ? programResources.load() : nullptr;
}

}  // namespace

void setProgramResources(const ModuleResources& resources) { programResources.store(&resources); }

const MenuResource* findMenu(HMODULE handle, ULONG id) {
  const auto* resources = module(handle);
  return resources ? findIn(resources->menus, id) : nullptr;
}

const IconResource* findIcon(HMODULE handle, ULONG id) {
  const auto* resources = module(handle);
  return resources ? findIn(resources->icons, id) : nullptr;
}

const DialogTemplate* findDialog(HMODULE handle, ULONG id) {
  const auto* resources = module(handle);
  return resources ? findIn(resources->dialogs, id) : nullptr;
}

}  // namespace os2
