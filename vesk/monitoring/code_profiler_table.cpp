#include "vesk/monitoring/code_profiler_table.h"

#include <sstream>

namespace vesk::monitoring {

namespace code_profiler_table_detail {

// Toward zero, to the given number of steps per unit; values beyond the range of int64 stay as they are.
double truncate_to(double value, double steps)
{
    const double scaled = value * steps;
    if (!(scaled > -9.0e18 && scaled < 9.0e18))
        return value;
    return static_cast<double>(static_cast<int64_t>(scaled)) / steps;
}

std::string format(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The duration columns: red above 0.1 ms, yellow above 0.01 ms, judged on the value before truncation.
code_profiler_table::cell duration_cell(double value)
{
    code_profiler_table::cell cell;
    cell.text = format(truncate_to(value, 10000.0));
    if (value > 0.1)
        cell.colour = code_profiler_table::cell_colour::red;
    else if (value > 0.01)
        cell.colour = code_profiler_table::cell_colour::yellow;
    return cell;
}

void add_rows(const section_snapshot& section, int32_t depth, std::vector<code_profiler_table::row>& rows)
{
    code_profiler_table::row row;
    row.depth = depth;
    row.name = section.name;
    if (depth > 0) {
        row.has_values = true;
        const double mean = section.count != 0 ? section.total / section.count : 0.0;
        row.values[0] = duration_cell(mean);
        // A section that did not end in the period still holds the initial minimum: show 0 for it.
        row.values[1] = duration_cell(section.count != 0 ? section.min : 0.0);
        row.values[2] = duration_cell(section.max);
        // The share of a one-second period, from the whole milliseconds.
        const double usage = section.total / 10.0;
        row.values[3].text = format(truncate_to(section.total, 1.0) / 10.0);
        if (usage > 50.0)
            row.values[3].colour = code_profiler_table::cell_colour::red;
        else if (usage > 15.0)
            row.values[3].colour = code_profiler_table::cell_colour::orange;
        row.values[4].text = std::to_string(section.count);
        if (section.count > 62)
            row.values[4].colour = code_profiler_table::cell_colour::red;
    }
    rows.push_back(std::move(row));
    for (const section_snapshot& child : section.children)
        add_rows(child, depth + 1, rows);
}

} // namespace code_profiler_table_detail

const std::array<const char*, 6>& code_profiler_table::column_titles()
{
    static const std::array<const char*, 6> titles = {"Name",     "Mean (ms)",     "Min (ms)",
                                                      "Max (ms)", "CPU Usage (%)", "Call / Sec"};
    return titles;
}

const std::array<int32_t, 6>& code_profiler_table::column_widths()
{
    static const std::array<int32_t, 6> widths = {240, 120, 120, 120, 120, 120};
    return widths;
}

std::vector<code_profiler_table::row> code_profiler_table::build_rows(const std::vector<section_snapshot>& threads)
{
    std::vector<row> rows;
    for (const section_snapshot& thread : threads)
        code_profiler_table_detail::add_rows(thread, 0, rows);
    return rows;
}

} // namespace vesk::monitoring
