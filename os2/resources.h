#pragma once
// Resources of a program: menus, icons and dialog templates, written as C++
// tables. Texts are code page 850; a tilde marks the mnemonic letter.

#include <cstdint>
#include <span>

#include "os2/types.h"

namespace os2 {

enum class MenuItemKind : std::uint8_t { Submenu, Command, Separator };

// One row of a menu; level 0 is the menu bar, the rows after a submenu with
// a deeper level are its items.
struct MenuItem {
  int level;
  PCSZ text;
  USHORT id;
  MenuItemKind kind;
};

struct MenuResource {
  ULONG id;
  std::span<const MenuItem> items;
};

struct IconColour {
  char key;
  std::uint32_t argb;
};

// A picture drawn as rows of characters, each character a palette key.
struct IconResource {
  ULONG id;
  std::span<const char* const> rows;
  std::span<const IconColour> palette;
};

inline constexpr ULONG kNoColour = 0xFFFFFFFF;

struct DialogControl {
  PCSZ windowClass;  // WC_ENTRYFIELD, WC_STATIC, …
  PCSZ text;
  USHORT id;
  ULONG style;
  SHORT x, y, cx, cy;  // dialog units, origin at the lower left
  ULONG foreground = kNoColour;  // RGB
  ULONG background = kNoColour;
};

struct DialogTemplate {
  ULONG id;
  PCSZ title;
  ULONG style;
  ULONG frameFlags;
  SHORT x, y, cx, cy;
  PCSZ font;  // "points.Face"
  std::span<const DialogControl> controls;
};

struct ModuleResources {
  std::span<const MenuResource> menus;
  std::span<const IconResource> icons;
  std::span<const DialogTemplate> dialogs;
};

// The resources of module handle 0, the program itself. The tables are
// static: the layer keeps a pointer to them.
void setProgramResources(const ModuleResources& resources);

const MenuResource* findMenu(HMODULE module, ULONG id);
const IconResource* findIcon(HMODULE module, ULONG id);
const DialogTemplate* findDialog(HMODULE module, ULONG id);

}  // namespace os2
