#include "vesk/gl/shaders/shader_uniforms.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vesk::gl {

namespace shader_uniforms_detail {

// Removes comments and preprocessor lines, keeping line structure irrelevant: the result is only
// tokenised.
std::string strip(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    bool line_start = true;
    for (size_t i = 0; i < source.size();) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
            out += ' ';
            continue;
        }
        if (line_start && c == '#') {
            // A directive runs to the end of the line, continued by a trailing backslash.
            while (i < source.size() && !(source[i] == '\n' && source[i - 1] != '\\'))
                ++i;
            continue;
        }
        if (c == '\n')
            line_start = true;
        else if (!std::isspace(static_cast<unsigned char>(c)))
            line_start = false;
        out += c;
        ++i;
    }
    return out;
}

std::vector<std::string> tokenise(const std::string& text)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalnum(c) || c == '_') {
            size_t end = i;
            while (end < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' || text[end] == '.'))
                ++end;
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            tokens.emplace_back(1, text[i]);
            ++i;
        }
    }
    return tokens;
}

bool is_qualifier(const std::string& token)
{
    static const std::set<std::string> qualifiers = {"lowp",     "mediump",  "highp",         "precise",  "invariant",
                                                     "flat",     "smooth",   "noperspective", "coherent", "volatile",
                                                     "restrict", "readonly", "writeonly"};
    return qualifiers.count(token) != 0;
}

// Index just past the bracket that closes the one at tokens[i].
size_t skip_group(const std::vector<std::string>& tokens, size_t i, const char* open, const char* close)
{
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (tokens[i] == open)
            ++depth;
        else if (tokens[i] == close && --depth == 0)
            return i + 1;
    }
    return tokens.size();
}

} // namespace shader_uniforms_detail

std::vector<uniform_declaration> parse_uniform_declarations(const std::string& source)
{
    using namespace shader_uniforms_detail;
    const std::vector<std::string> tokens = tokenise(strip(source));
    std::set<std::string> structs;
    std::vector<uniform_declaration> declarations;
    int depth = 0; // braces: uniforms live at file scope
    for (size_t i = 0; i < tokens.size();) {
        const std::string& token = tokens[i];
        if (token == "{") {
            ++depth;
            ++i;
            continue;
        }
        if (token == "}") {
            --depth;
            ++i;
            continue;
        }
        if (depth == 0 && token == "struct" && i + 1 < tokens.size()) {
            structs.insert(tokens[i + 1]);
            i += 2;
            continue;
        }
        if (depth != 0 || token != "uniform") {
            ++i;
            continue;
        }
        ++i;
        while (i < tokens.size() && is_qualifier(tokens[i]))
            ++i;
        if (i + 1 < tokens.size() && tokens[i + 1] == "{") {
            // A uniform block: its members are not parameters of their own.
            i = skip_group(tokens, i + 1, "{", "}");
            while (i < tokens.size() && tokens[i] != ";")
                ++i;
            continue;
        }
        if (i >= tokens.size())
            break;
        const std::string type = tokens[i++];
        // Declarators up to the semicolon: name [size] [= initialiser], ...
        while (i < tokens.size() && tokens[i] != ";") {
            if (tokens[i] == ",") {
                ++i;
                continue;
            }
            uniform_declaration declaration;
            declaration.type = type;
            declaration.name = tokens[i++];
            declaration.is_struct = structs.count(type) != 0;
            if (i < tokens.size() && tokens[i] == "[") {
                const size_t end = skip_group(tokens, i, "[", "]");
                declaration.array_size = 1;
                if (end == i + 3) {
                    try {
                        declaration.array_size = std::max(1, std::stoi(tokens[i + 1]));
                    } catch (...) {
                    }
                }
                i = end;
            }
            if (i < tokens.size() && tokens[i] == "=") {
                while (i < tokens.size() && tokens[i] != "," && tokens[i] != ";") {
                    if (tokens[i] == "(" || tokens[i] == "{" || tokens[i] == "[")
                        i = skip_group(tokens, i, tokens[i].c_str(),
                                       tokens[i] == "(" ? ")" : (tokens[i] == "{" ? "}" : "]"));
                    else
                        ++i;
                }
            }
            declarations.push_back(std::move(declaration));
        }
        ++i;
    }
    return declarations;
}

std::string with_entry_point(const std::string& source, const std::string& entry_point)
{
    if (entry_point == "main" || entry_point.empty())
        return source;
    return source + "\nvoid main()\n{\n    " + entry_point + "();\n}\n";
}

} // namespace vesk::gl
