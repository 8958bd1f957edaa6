#pragma once

// The project file's sections whose content belongs to components the project library does not link (it sits
// below them): the model registers their owners once, at its construction. A section without an owner here
// keeps the text read at load and writes it back unchanged.

namespace sorvel {

class data;

// "<data_cc_interface>": the colour-correction interface's <cci> element (looks, last look id, exposed ids).
void register_section_owners(data& project);

} // namespace sorvel
