#pragma once

// The text of the pending GL errors, used in the program objects' failure messages.

#include <string>

namespace vesk::gl {

// Reads glGetError until GL_NO_ERROR; appends each as "<code>=<name>" (one blank between entries, and one
// before the first when text is not empty). True when at least one error was read. An unknown code is
// reported and named "UNKNOWN_GL_ERROR".
bool check_gl_errors(std::string& text);

// Forgets the pending GL errors, so that a following check sees only the errors of the calls after it.
void clear_gl_errors();

} // namespace vesk::gl
