#pragma once

// The project file's sections whose content belongs to components the project library does not link (it sits
// below them): the model registers their owners once, at its construction. A section without an owner here
// keeps the text read at load and writes it back unchanged.

namespace vesk::show {
class show_interface;
}

namespace sorvel {

class data;

// "<data_cc_interface>": the colour-correction interface's <cci> element (looks, last look id, exposed ids).
// "<show_interface>": the whole show document (it begins with its own "<show_interface>"); a damaged document
// is reported by the show, which keeps the previous show, and is passed over here so the sections after it
// still load. Without a show (null) that section keeps its text.
void register_section_owners(data& project, vesk::show::show_interface* show);

} // namespace sorvel
