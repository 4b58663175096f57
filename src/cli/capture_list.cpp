// Folder arguments of nimbra-cli: the capture files inside, by extension.
#include "cli/capture_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace nimbra::cli {
namespace {

// Lists only the entries directly inside `folder`: regular files whose extension names a capture
// kind (the given `kind` when there is one) are appended to `list.files`, and the other files and
// the subfolders each end up in one note.
void AddFolder(const std::string& folder, std::optional<CaptureKind> kind, CaptureList& list) {
    std::vector<std::string> captures, skipped, folders;
    std::error_code ec;
    // If the folder cannot be opened, `ec` is set and the loop runs no times, so the note at the
    // end reports that error instead of "no capture file".
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // A folder is not read, whatever its name says ("pass.kss" included).
        if (entry.is_directory(ec)) folders.push_back(entry.path().filename().string());
        // Entries that are neither folders nor regular files are dropped without a note.
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        const auto found = KindFromExtension(name);
        const bool take = found && (!kind || *found == *kind);
        (take ? captures : skipped).push_back(take ? entry.path().string() : name);
    }
    if (ec) list.notes.push_back(folder + ": " + ec.message());
    // Sorting makes the order of files and notes independent of the order in which the directory
    // is listed.
    std::sort(captures.begin(), captures.end());
    std::sort(skipped.begin(), skipped.end());
    std::sort(folders.begin(), folders.end());
    list.files.insert(list.files.end(), captures.begin(), captures.end());
    // Joins names with commas, e.g. {"a", "b"} gives "a, b".
    auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i ? ", " : "") + names[i];
        return text;
    };
    if (!skipped.empty())
        list.notes.push_back(
            folder + ": skipped " + std::to_string(skipped.size()) +
            (skipped.size() == 1 ? " file that is no capture (" : " files that are no captures (") +
            joined(skipped) + ")");
    if (!folders.empty())
        list.notes.push_back(folder + ": skipped " + std::to_string(folders.size()) +
                             (folders.size() == 1 ? " folder (" : " folders (") + joined(folders) +
                             "); only the files directly inside are read");
    // `!ec` keeps a folder that could not be read from getting a second note.
    if (captures.empty() && !ec) list.notes.push_back(folder + ": no capture file in it");
}

}  // namespace

CaptureList ExpandCaptureArguments(const std::vector<std::string>& arguments,
                                   std::optional<CaptureKind> kind) {
    CaptureList list;
    for (const auto& argument : arguments) {
        std::error_code ec;
        if (std::filesystem::is_directory(argument, ec)) {
            AddFolder(argument, kind, list);
            continue;
        }
        // Only the first file of unknown kind sets the error; it and every later file are still
        // added to `files`.
        if (!kind && !KindFromExtension(argument) && list.error.empty())
            list.error = "cannot tell the kind of " + argument + " from its name; use --kind";
        list.files.push_back(argument);
    }
    return list;
}

}  // namespace nimbra::cli
