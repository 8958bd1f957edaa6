#include "products/sorvel/project/project_file.h"

#include "products/sorvel/project/data.h"
#include "products/sorvel/project/record_text.h"
#include "products/sorvel/project/zlib_utils.h"

#include "vesk/core/log_stream.h"
#include "vesk/system/atomic_file_writer.h"
#include "vesk/system/system_tools.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include <zlib.h>

namespace sorvel {

namespace {

namespace fs = std::filesystem;

project_status project_file_status(project_status::code result, const std::string& path, std::string cause)
{
    project_status status;
    status.result = result;
    status.path = path;
    status.cause = std::move(cause);
    return status;
}

// Why a text is not a project the reader can take whole; empty when it is one.
std::string project_file_check_text(const std::string& text)
{
    if (text.empty())
        return "the file is empty";
    std::istringstream in(text);
    std::string line;
    record_text::read_line(in, line);
    std::string token;
    if (!record_text::read_token(in, token) || token != "<data>")
        return "it holds no <data> block, so it is not a project file";
    int depth = 0;
    while (record_text::read_token(in, token)) {
        if (token == "<data>")
            ++depth;
        else if (token == "</data>" && --depth < 0)
            return std::string();
    }
    return "the text ends inside its <data> block (the file is cut)";
}

std::string project_file_zlib_cause(int code)
{
    switch (code) {
    case Z_BUF_ERROR: return "the compressed stream is cut or inflates beyond the size limit";
    case Z_DATA_ERROR: return "the compressed data is damaged (zlib data error)";
    case Z_MEM_ERROR: return "out of memory while inflating";
    default: return "zlib error " + std::to_string(code) + " while inflating";
    }
}

// Writes bytes to path through a synced temporary file; false with a cause.
bool project_file_write_synced(const std::string& path, const std::string& bytes, std::string& cause)
{
    vesk::system::atomic_file_writer writer(path);
    if (!writer.open()) {
        cause = writer.error();
        return false;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), writer.file()) != bytes.size()) {
        cause = std::string("write failed: ") + std::strerror(errno);
        writer.discard();
        return false;
    }
    if (!writer.commit()) {
        cause = writer.error();
        return false;
    }
    return true;
}

// A companion writer wrote its file at path: it is synced to the disk the same way as the project text.
bool project_file_sync_written(const std::string& path, std::string& cause)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        cause = "cannot read back " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        cause = "cannot read back " + path;
        return false;
    }
    return project_file_write_synced(path, bytes, cause);
}

// One file of a save on its way from its temporary name to its final one.
struct project_file_move {
    file_move names;
    std::string backup; // the previous final, kept aside until every rename succeeded
    bool had_final = false;
    bool moved = false;
};

void project_file_remove(const std::string& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Puts everything back: finals already replaced get their previous content again (or go, when there was
// none), temporary files and backups are removed.
void project_file_roll_back(std::vector<project_file_move>& moves)
{
    for (project_file_move& move : moves) {
        std::error_code error;
        if (move.moved) {
            if (move.had_final)
                fs::rename(move.backup, move.names.final, error);
            else
                fs::remove(move.names.final, error);
            if (error)
                vesk::log_error << vesk::log_module("sorvel.project") << "Cannot put back " << move.names.final
                                << " after a failed save: " << error.message() << ". Its previous content is in "
                                << move.backup << "." << vesk::log_end();
        }
        project_file_remove(move.names.temporary);
        if (!move.backup.empty() && !(move.moved && error))
            project_file_remove(move.backup);
    }
}

// Renames every file onto its final name, all or none.
bool project_file_commit(std::vector<project_file_move>& moves, std::string& failed_path, std::string& cause)
{
    // First the previous finals are kept aside (a hard link, else a copy), so nothing is changed yet.
    for (project_file_move& move : moves) {
        std::error_code error;
        move.had_final = fs::exists(move.names.final, error);
        if (!move.had_final)
            continue;
        move.backup = move.names.temporary + ".old";
        project_file_remove(move.backup);
        fs::create_hard_link(move.names.final, move.backup, error);
        if (error && !vesk::system::system_tools::copy_file(move.names.final, move.backup)) {
            failed_path = move.names.final;
            cause = "cannot keep the previous file aside: " + error.message();
            return false;
        }
    }
    for (project_file_move& move : moves) {
        std::error_code error;
        // The new file keeps the permissions the user gave the old one.
        if (move.had_final)
            fs::permissions(move.names.temporary, fs::status(move.names.final, error).permissions(), error);
        error.clear();
        fs::rename(move.names.temporary, move.names.final, error);
        if (error) {
            failed_path = move.names.final;
            cause = "cannot rename " + move.names.temporary + ": " + error.message();
            return false;
        }
        move.moved = true;
    }
    for (const project_file_move& move : moves)
        if (!move.backup.empty())
            project_file_remove(move.backup);
    return true;
}

} // namespace

std::string project_status::message() const
{
    return cause.empty() ? path : path + ": " + cause;
}

project_paths load_paths(const std::string& path)
{
    project_paths paths;
    paths.project = path;
    paths.compressed = path.find(".sdz") != std::string::npos;
    const std::string extension = paths.compressed ? ".sdz" : ".sdx";
    const size_t last = path.rfind(extension);
    paths.base = last == std::string::npos ? path : path.substr(0, last);
    paths.io = paths.base + ".io";
    paths.uuc = paths.base + ".uuc";
    return paths;
}

save_paths save_paths_for(const std::string& path)
{
    save_paths paths;
    if (path.empty())
        return paths;
    const size_t first = path.find(".sdx");
    paths.base = first == std::string::npos ? path : path.substr(0, first);
    const std::string temporary_base = paths.base + ".tmp";
    paths.project = paths.base + ".sdx";
    paths.uuc = paths.base + ".uuc";
    paths.io = paths.base + ".io";
    paths.temporary_project = temporary_base + ".sdx";
    paths.temporary_uuc = temporary_base + ".uuc";
    paths.temporary_io = temporary_base + ".io";
    return paths;
}

project_status read_project_text(const std::string& path, std::string& text, const project_load_options& options)
{
    using code = project_status::code;
    text.clear();
    if (path.empty())
        return project_file_status(code::empty_path, path, "no file named");
    std::error_code error;
    const fs::file_status file = fs::status(path, error);
    if (file.type() == fs::file_type::not_found)
        return project_file_status(code::missing, path, "no such file");
    if (error)
        return project_file_status(code::unreadable, path, error.message());
    if (file.type() != fs::file_type::regular)
        return project_file_status(code::unreadable, path, "not a regular file");
    const uintmax_t size = fs::file_size(path, error);
    if (error)
        return project_file_status(code::unreadable, path, error.message());
    if (size > options.max_text_bytes)
        return project_file_status(code::damaged, path, "the file is larger than the project size limit");

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return project_file_status(code::unreadable, path, std::string("cannot open: ") + std::strerror(errno));
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.bad() || static_cast<uintmax_t>(in.gcount()) != size)
        return project_file_status(code::unreadable, path, "read error");

    if (load_paths(path).compressed) {
        const int result =
            zlib_utils::decompress(bytes, text, nullptr, zlib_utils::default_chunk, false, options.max_text_bytes);
        if (result != 0) {
            text.clear();
            return project_file_status(code::damaged, path, project_file_zlib_cause(result));
        }
    } else {
        text = std::move(bytes);
    }
    const std::string fault = project_file_check_text(text);
    if (!fault.empty()) {
        text.clear();
        return project_file_status(code::damaged, path, fault);
    }
    return project_file_status(code::ok, path, std::string());
}

project_status load_project(const std::string& path, data& project, const std::function<void(data&)>& prepare,
                            const project_load_options& options)
{
    using code = project_status::code;
    std::string text;
    const project_status status = read_project_text(path, text, options);
    if (!status.ok()) {
        if (status.result == code::missing || status.result == code::unreadable)
            std::cerr << "error: \nunable to find file : " << path << std::endl;
        if (status.result == code::missing)
            vesk::log_warning << vesk::log_module("sorvel.project") << "Project " << status.message()
                              << "; the current project stays." << vesk::log_end();
        else if (status.result != code::empty_path)
            vesk::log_error << vesk::log_module("sorvel.project") << "Cannot load project " << status.message()
                            << ". Nothing was loaded and the file will not be overwritten; repair it or load "
                               "another project."
                            << vesk::log_end();
        return status;
    }
    if (prepare)
        prepare(project);
    std::istringstream in(text);
    project.load(in);
    vesk::log_info << vesk::log_module("sorvel.project") << "Project loaded from " << path << vesk::log_end();
    return status;
}

project_status save_project(const std::string& path, data& project, const project_save_hooks& hooks)
{
    using code = project_status::code;
    if (path.empty()) {
        vesk::log_warning << "Sorvel_model - Cannot write to output file : file path is empty" << vesk::log_end();
        return project_file_status(code::empty_path, path, "file path is empty");
    }
    const save_paths paths = save_paths_for(path);
    std::vector<project_file_move> moves;
    std::string failed_path = paths.project;
    std::string cause;

    const auto fail = [&](const std::string& file, const std::string& why) {
        project_file_roll_back(moves);
        const project_status status = project_file_status(code::write_failed, file, why);
        vesk::log_error << vesk::log_module("sorvel.project") << "Cannot save the project to " << paths.project << ": "
                        << status.message()
                        << ". The previous files are unchanged; check that the folder exists, is writable and has "
                           "free space."
                        << vesk::log_end();
        return status;
    };
    // A temporary file joins the moves before it is written, so a failure removes a partial one too.
    const auto add_move = [&](const std::string& temporary, const std::string& final) {
        project_file_move move;
        move.names = {temporary, final};
        moves.push_back(std::move(move));
    };

    std::ostringstream text;
    project.save(text);
    add_move(paths.temporary_project, paths.project);
    if (!project_file_write_synced(paths.temporary_project, text.str(), cause)) {
        std::cerr << "error: \nunable to find file : " << paths.base + ".tmp" << std::endl;
        return fail(paths.temporary_project, cause);
    }

    const std::pair<const companion_writer*, std::pair<std::string, std::string>> companions[] = {
        {&hooks.write_ui, {paths.temporary_uuc, paths.uuc}},
        {&hooks.write_io, {paths.temporary_io, paths.io}},
    };
    for (const auto& [writer, names] : companions) {
        if (!*writer)
            continue;
        project_file_remove(names.first); // a leftover of an interrupted save is not this save's file
        add_move(names.first, names.second);
        if (!(*writer)(names.first, cause))
            return fail(names.first, cause.empty() ? "its writer failed" : cause);
        std::error_code ignored;
        if (!fs::exists(names.first, ignored)) {
            moves.pop_back(); // nothing to save for it: the old companion stays
            continue;
        }
        if (!project_file_sync_written(names.first, cause))
            return fail(names.first, cause);
    }

    if (hooks.write_sessions) {
        std::vector<file_move> session_files;
        const bool written = hooks.write_sessions(session_files, cause);
        for (const file_move& file : session_files)
            add_move(file.temporary, file.final);
        if (!written)
            return fail(session_files.empty() ? paths.base : session_files.back().final,
                        cause.empty() ? "the input sessions could not be written" : cause);
        for (const file_move& file : session_files)
            if (!project_file_sync_written(file.temporary, cause))
                return fail(file.temporary, cause);
    }

    if (!project_file_commit(moves, failed_path, cause))
        return fail(failed_path, cause);
    if (hooks.after_commit)
        hooks.after_commit();
    vesk::log_info << vesk::log_module("sorvel.project") << "Project saved to " << paths.project << vesk::log_end();
    return project_file_status(code::ok, paths.project, std::string());
}

} // namespace sorvel
