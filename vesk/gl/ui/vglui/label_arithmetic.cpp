#include "vesk/gl/ui/vglui/label_arithmetic.h"

#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vesk::vglui::label_arithmetic {

namespace label_arithmetic_parts {

double modulo(double a, double b)
{
    return std::fmod(a, b);
}

} // namespace label_arithmetic_parts

bool is_expression_character(char c)
{
    if ((c >= '0' && c <= '9') || c == ' ' || (c >= '\b' && c <= '\r'))
        return true;
    return c != '\0' && std::strchr("!$%&'()*+,-./:;<=>?[]^_{|}~", c) != nullptr;
}

bool is_expression_text(const std::string& text)
{
    for (char c : text)
        if (!is_expression_character(c))
            return false;
    return true;
}

std::optional<double> evaluate(const std::string& text)
{
    if (!is_expression_text(text))
        return std::nullopt;
    std::string expression = text;
    for (char& c : expression) {
        if (c == '[' || c == '{')
            c = '(';
        else if (c == ']' || c == '}')
            c = ')';
        else if (c >= '\b' && c <= '\r')
            c = ' ';
    }
    try {
        mu::Parser parser;
        parser.DefineOprt("%", label_arithmetic_parts::modulo, mu::prMUL_DIV, mu::oaLEFT, true);
        parser.SetExpr(expression);
        const double value = parser.Eval();
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const mu::Parser::exception_type&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string format_value(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

} // namespace vesk::vglui::label_arithmetic
