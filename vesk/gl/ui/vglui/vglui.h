#pragma once

// The engine's own OpenGL user-interface toolkit (namespace vesk::vglui).
//
// Core classes:
// vglui_types          the shared values: invalid_id, item types, event kinds, mouse states and buttons, key
//                      states, cursors, position policies, layouts, skin elements, point, rgba, drag_data,
//                      mouse_event (the record items receive), item_filter (the hit-test filter)
// item_host            what items ask of the interface (focus, clock, colours, text, view transform, skin,
//                      modifiers, event queues, top-level containers); basic_item_host stands in for it
// item                 the base of every element: ids, label, size and place, state, colours, font, drag and
//                      drop, shortcuts, events, the "<item>" text block
// item_factory         root tag -> item class, for reading children back
// container            children, id index, lookups, layout, scrolling, drawing, input routing, "<container>"
// container_scroll_bar a container's scroll bar (a slider in the scroll-bar look)
// widget               the window-like container (type 9), "<widget>"
// custom_item          a leaf drawn and driven by caller callbacks (type 42)
// mouse_data           the mouse record published to listeners and recorded in input sessions
// find_item            lookups by id across the interface (item_finder) and the type check
// list_row             list rows: row data, tree of rows, lookup, drop position
#include "vesk/gl/ui/vglui/container.h"
#include "vesk/gl/ui/vglui/container_scroll_bar.h"
#include "vesk/gl/ui/vglui/custom_item.h"
#include "vesk/gl/ui/vglui/find_item.h"
#include "vesk/gl/ui/vglui/item.h"
#include "vesk/gl/ui/vglui/item_factory.h"
#include "vesk/gl/ui/vglui/item_host.h"
#include "vesk/gl/ui/vglui/list_row.h"
#include "vesk/gl/ui/vglui/mouse_data.h"
#include "vesk/gl/ui/vglui/vglui_types.h"
#include "vesk/gl/ui/vglui/widget.h"

// Records, skin and status bar:
// event                the UI event record and its text form "<vglui_event>" (network events marked as such)
// shortcut             keyboard shortcut records, key names, the shortcut search, "<kms>", "<global_key>"
// mouse_data_xml       the text form "<mouse_data>" of the mouse record; single-value tag writers
// ui_records           message-box button definitions, the table cell access handle
// static_data          default workspaces, the UI fragment program, file dialog state, label colours
// skin_elements        the 290 skin pictures: element, state, file name
// skin                 the skin's textures by element, state and variant; loading, lookup with fallback
// status_bar           the three-section status bar (type 31)
#include "vesk/gl/ui/vglui/event.h"
#include "vesk/gl/ui/vglui/mouse_data_xml.h"
#include "vesk/gl/ui/vglui/shortcut.h"
#include "vesk/gl/ui/vglui/skin.h"
#include "vesk/gl/ui/vglui/skin_elements.h"
#include "vesk/gl/ui/vglui/static_data.h"
#include "vesk/gl/ui/vglui/status_bar.h"
#include "vesk/gl/ui/vglui/ui_records.h"
