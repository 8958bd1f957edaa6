#pragma once

// The scene's text form <sg>, written by the project (inside <scene_graph>) and by the editor's whole-scene
// undo record, read back by read_scene_graph_xml. Writer order:
//   "<sg>\n" "<root_primitive>\n" root with children "\n</root_primitive>\n" "<world_size>\n" x y z
//   "\n</world_size>\n" "\n<automation>\n" automation "\n</automation>\n" "\n<sg_ui>\n" editor "\n</sg_ui>\n"
//   "\n<sg_animation_key_interface>\n" <spi> "\n</sg_animation_key_interface>\n" "\n<next_ad_id>\n" n
//   "\n</next_ad_id>\n" "\n<next_primitive_id>\n" n "\n</next_primitive_id>\n" "</sg>\n"
// (non-finite world-size values are written as 0). Between the <sg_ui> tags stands the editor text as read
// (scene_graph::kept_editor_text), nothing for a scene that never read one.
//
// Reader
// - Without "<sg>" the stream is put back and nothing changes. Otherwise the scene is cleared and the
//   elements are taken in any order; unknown tokens are skipped; missing elements keep their members.
// - Older forms: the flat list <sg_size>/<sg_list> of <sg_list_iter> items (key, type, data with
//   <parent_id>) builds the tree item by item (types 0, 1, 2, 3, 4, 6; any other type's <data> is skipped
//   whole, up to its "</data>", and still counts as an item; a count that differs from <sg_size> is
//   reported); <sg_ui_view_control> is passed to the editor.
// - After every read the scene's id check runs (scene_graph::check_ids_after_read): duplicate or invalid
//   ids are renumbered with a warning, and the counter is at least one more than the largest id (1 for an
//   empty tree) even when the file's <next_primitive_id> says less.
// - Then mask blending is requested and "DIRTY_NOTIFICATION_MESSAGE" is notified. A stream that ends early
//   reports the missing "</sg>" and still does both. Wrong closing tags are reported (VESK_ASSERT) and
//   reading goes on.
//
// Until the editor reads its own state, the <sg_ui> content is kept verbatim and written back; the older
// <sg_ui_view_control> is read (so the rest of the text stays in step) and left out.
//
// Threads: main thread, never while output threads draw.

#include <iosfwd>
#include <string>

namespace vesk::sg {

class scene_graph;

std::ostream& write_scene_graph_xml(std::ostream& out, const scene_graph& scene);
std::istream& read_scene_graph_xml(std::istream& in, scene_graph& scene);

// Convenience for callers that hold text (undo records, tests).
std::string scene_graph_to_text(const scene_graph& scene);
bool scene_graph_from_text(const std::string& text, scene_graph& scene); // false without <sg>

} // namespace vesk::sg
