#pragma once

// vglui::vglui_loader: the hook through which code outside the toolkit builds items for elements of a saved
// UI description that the toolkit's own readers do not know. A container reading its children asks the
// item factory first (the toolkit's tags, "<container>", "<item>"); a tag nobody registered goes to the
// interface's loader. When the loader returns an item, the container lets it read its own element and
// inserts it; when it returns none, the element is skipped up to its closing tag.
//
// The base loader knows no tag. The interface owns exactly one loader (a base one from its construction);
// an application that has its own items derives from this class and hands its loader to the interface,
// which then owns it.
//
// Threads: the thread that runs the UI (called from the container readers).

#include <string>

namespace vesk::vglui {

class item;

class vglui_loader {
public:
    vglui_loader() = default;
    vglui_loader(const vglui_loader&) = delete;
    vglui_loader& operator=(const vglui_loader&) = delete;
    virtual ~vglui_loader() = default;

    // A new item for the opening tag exactly as read ("<my_widget>", angle brackets included), which the
    // caller then owns; null when the tag is unknown. The base loader answers null to every tag.
    virtual item* load(std::string tag);
};

} // namespace vesk::vglui
