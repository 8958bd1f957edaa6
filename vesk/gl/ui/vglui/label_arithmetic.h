#pragma once

// The arithmetic of a label's expression mode: which characters an expression may hold, and its
// evaluation (numbers, + - * / % ^, comparisons, && ||, the ?: choice, and round, square or curly
// brackets). No variables and no functions: letters cannot be typed into an expression.
//
// Threads: any (no shared state).

#include <optional>
#include <string>

namespace vesk::vglui::label_arithmetic {

// A character an expression may contain: white space, digits and ! $ % & ' ( ) * + , - . / : ; < = > ?
// [ ] ^ _ { | } ~ (letters, " # @ \ and ` are refused).
bool is_expression_character(char c);
// Every character of the text is an expression character.
bool is_expression_text(const std::string& text);
// The value of the whole text; empty when it holds anything but expression characters, does not parse,
// or does not give a finite number.
std::optional<double> evaluate(const std::string& text);
// The value in fixed notation with 4 decimals (3 -> "3.0000").
std::string format_value(double value);

} // namespace vesk::vglui::label_arithmetic
