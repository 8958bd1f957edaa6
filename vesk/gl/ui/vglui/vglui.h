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
// container            children, id index, lookups, layout, scrolling (its bars are sliders in look 6), drawing,
//                      input routing, "<container>"
// widget               the window-like container (type 9), "<widget>"
// custom_item          a leaf drawn and driven by caller callbacks (type 42)
// mouse_data           the mouse record published to listeners and recorded in input sessions
// find_item            lookups by id across the interface (item_finder) and the type check
// list_row             list rows: row data, tree of rows, lookup, drop position
#include "vesk/gl/ui/vglui/container.h"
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

// The interface singleton and its persistence:
// vglui_interface      the singleton: draw pass, mouse and key dispatch, focus, pop-ups, message boxes,
//                      event delivery and undo, full screen, shortcuts, drags, workspaces, saved state
// screenshot           screenshot file names kept inside the screenshots folder
// standard_widgets     register_standard_widgets: every standard widget's root tags (the interface calls it)
// draw_batch           the interface's quad batch: containers', buttons' and texts' quads drawn in one call per
//                      pass
#include "vesk/gl/ui/vglui/draw_batch.h"
#include "vesk/gl/ui/vglui/screenshot.h"
#include "vesk/gl/ui/vglui/standard_widgets.h"
#include "vesk/gl/ui/vglui/vglui_interface.h"

// Lists and combos:
// list_item            one row of a list (type 14): selection value, thumbnail, action icon, tree data
// list                 rows and trees of rows (type 13): three selection modes, folding, renaming, "<list>";
//                      dragging rows to reorder or nest them, foreign drops (list_drag_drop.cpp)
// combo                one-line selector with a drop-down list (type 12), confirmation hook, "<combo>"
#include "vesk/gl/ui/vglui/combo.h"
#include "vesk/gl/ui/vglui/list.h"
#include "vesk/gl/ui/vglui/list_item.h"

// Buttons, labels, lines, icons, toggles (each class has a register_tags() for its root tags):
// button               push button (type 2), confirmation, hold repeat, "<button>"; sub_list_button
// label                text item (type 21): caption, status box, search field, editable field with text
//                      modes; editing in label_editing.cpp, drawing in label_draw.cpp, "<label>"
// label_arithmetic     the expression mode's characters and evaluation
// line, icon           separator / splitter (type 22, "<line>"); picture item (type 29, "<icon>")
// toggle, check_box    two-state button (type 3, "<toggle>", drawing in toggle_draw.cpp); check box (type 40)
#include "vesk/gl/ui/vglui/button.h"
#include "vesk/gl/ui/vglui/check_box.h"
#include "vesk/gl/ui/vglui/icon.h"
#include "vesk/gl/ui/vglui/label.h"
#include "vesk/gl/ui/vglui/label_arithmetic.h"
#include "vesk/gl/ui/vglui/line.h"
#include "vesk/gl/ui/vglui/toggle.h"

// Sliders (each class has a register_tags() for its root tag):
// slider               one value in a range (type 4): drag with the hidden pointer, wheel, reset, typed entry;
//                      looks 4 (standard), 15 (flat) and 6 (a container's scroll bar), "<slider>"
// slider_2d            a point on a pad (type 15), "<slider_2d>"
// slider_ltc           a frame count shown as timecode (type 5), "<slider_ltc>"
// pan_zoom_slider      a window inside a range: pan, zoom, follow a marker (type 7), "<pan_zoom_slider>"
#include "vesk/gl/ui/vglui/pan_zoom_slider.h"
#include "vesk/gl/ui/vglui/slider.h"
#include "vesk/gl/ui/vglui/slider_2d.h"
#include "vesk/gl/ui/vglui/slider_ltc.h"

// Menus, pop-ups, colour picker, time bar, tabs:
// menu                 the menu bar (type 24): titles that open drop-down contextual menus
// menu_button          a command entry (type 28); menu_toggle a checkable entry (type 30)
// sub_menu_toggle      a title of the menu bar (type 25); sub_contextual_menu_toggle a sub-menu entry (27)
// menu_open_state      the menu-open flag and open menu bar shared with the interface
// pop_up_widget        a window shown as the one open pop-up (type 39)
// contextual_menu      the pop-up menu (type 26): entries, separators, sub-menus, caller identity
// color_picker         the colour chooser (type 18): wheel, bars, palette; rgb_to_hsv, hsv_to_rgb
// time_bar_widget      the time ruler (type 34): divisions, cursor, reference marker, dragging
// tab_widget           pages of widgets behind a tab bar (type 10): floating pages, collapsible mode
#include "vesk/gl/ui/vglui/color_picker.h"
#include "vesk/gl/ui/vglui/contextual_menu.h"
#include "vesk/gl/ui/vglui/menu.h"
#include "vesk/gl/ui/vglui/menu_button.h"
#include "vesk/gl/ui/vglui/menu_open_state.h"
#include "vesk/gl/ui/vglui/menu_toggle.h"
#include "vesk/gl/ui/vglui/pop_up_widget.h"
#include "vesk/gl/ui/vglui/sub_contextual_menu_toggle.h"
#include "vesk/gl/ui/vglui/sub_menu_toggle.h"
#include "vesk/gl/ui/vglui/tab_widget.h"
#include "vesk/gl/ui/vglui/time_bar_widget.h"

// Composite widgets and dialogs:
// message_box          the dialog (type 20): title, text, content, up to four answer buttons; information and
//                      confirmation boxes (the confirmations of buttons and combos)
// vglui_loader         builds items for tags the toolkit does not know (the interface owns one)
// auto_parameter_visitor_*  automatic editors of exposed parameters: fill (build), callback (event to parameter),
//                      update (parameter to editor), event_data (parameter to event); the handler: fill_editor,
//                      update_editor, apply_event
// table_selection      what a table selects: mode, current cell (anchor), cells by row and by column
// table_cell           cells: base (data id, colours, cell events), text cell (type 49), custom cell (50)
// table_header         row and column headers: sort arrow, sort state, sort callback, minimum width
// table                the grid (type 41): header strips, separators, rows of cells, edit handles
//                      (table_access); layout and drawing in table_layout.cpp, gestures, keys and events in
//                      table_events.cpp
// widget_gl            off-screen GL canvas (type 17): the owner renders into it, the UI shows the picture
// viewer_3d_widget     viewer_widget and the 3D view (type 36): orbit camera, grid, axes, magnifier, callbacks
// multipreview_widget  grid of widget_gl cells showing live sources with captions and frames (type 47)
// tree_graph_records   boxes, slots and links an owner hands to the tree graph
// tree_graph           zoomable node-graph canvas (type 32): boxes, links, grid snapping, selection, link drags
// tree_graph_minimap   overview of a tree graph that moves its view (type 43)
// color_curves_editor_widget  four colour curves edited point by point (type 33)
// file_dialog          the toolkit's modal file browser (type 20, a message_box): five modes, type filters,
//                      history, places, bookmarks, folder tree, copy/cut/paste, drags, renames; its rules in
//                      file_dialog_model, locations in file_dialog_places, disk work in file_dialog_file_ops,
//                      its thread file_dialog_worker
#include "vesk/gl/ui/vglui/auto_parameter_visitor_handler.h"
#include "vesk/gl/ui/vglui/color_curves_editor_widget.h"
#include "vesk/gl/ui/vglui/file_dialog.h"
#include "vesk/gl/ui/vglui/file_dialog_row.h"
#include "vesk/gl/ui/vglui/message_box.h"
#include "vesk/gl/ui/vglui/multipreview_widget.h"
#include "vesk/gl/ui/vglui/table.h"
#include "vesk/gl/ui/vglui/table_cell.h"
#include "vesk/gl/ui/vglui/table_header.h"
#include "vesk/gl/ui/vglui/table_selection.h"
#include "vesk/gl/ui/vglui/tree_graph.h"
#include "vesk/gl/ui/vglui/tree_graph_minimap.h"
#include "vesk/gl/ui/vglui/vglui_loader.h"
#include "vesk/gl/ui/vglui/viewer_3d_widget.h"
#include "vesk/gl/ui/vglui/widget_gl.h"
