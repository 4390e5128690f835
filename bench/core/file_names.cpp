/*
 * Turns a relative name into the path of a regular file below a folder. The name is first split
 * and checked as text, before the disk is touched, then walked part by part, each step starting
 * from the path the last one found. Failure comes back as a problem text with no path.
 */
#include "bench/core/file_names.h"

#include "bench/core/text_file.h"

#include <algorithm>
#include <vector>

namespace bench {

found_file find_in_folder(const std::filesystem::path& folder, std::string_view name) {
    std::vector<std::string> parts;
    // The bound is <= so that a trailing separator still yields a last, empty part, which is
    // refused below: "a\" gives "a" and "".
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t cut = std::min(name.find_first_of("\\/", start), name.size());
        parts.emplace_back(name.substr(start, cut - start));
        start = cut + 1;
    }
    bool leaves =
        name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos;
    for (const std::string& p : parts) leaves = leaves || p.empty() || p == "." || p == "..";
    if (leaves) {
        std::string problem = "'";  // appended piece by piece: GCC 12 at -O3 misreads "'" + name as an overlap
        problem.append(name).append("' is not a name within the panel's folder");
        return {.problem = problem};
    }
    std::filesystem::path at = folder;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::error_code error;
        std::filesystem::path exact = at / parts[i];
        auto kind = std::filesystem::status(exact, error);
        // The last part must be a regular file and those before it folders; an exact name of the
        // wrong kind falls through to the listing.
        if (last ? std::filesystem::is_regular_file(kind) : std::filesystem::is_directory(kind)) {
            at = exact;
            continue;
        }
        std::optional<std::filesystem::path> match;
        std::string wanted = lower_ascii(parts[i]);
        try {
            // `error` covers only opening the folder, which then lists as empty; a failure while
            // advancing throws, hence the try.
            for (const auto& entry : std::filesystem::directory_iterator(at, error)) {
                if (lower_ascii(entry.path().filename().string()) != wanted) continue;
                std::error_code e;
                if (last ? entry.is_regular_file(e) : entry.is_directory(e)) {
                    match = entry.path();
                    break;
                }
            }
        } catch (const std::filesystem::filesystem_error&) {
            match.reset();  // a folder that cannot be listed holds nothing to find
        }
        if (!match) return {.problem = "no " + std::string(name) + " in " + folder.string()};
        at = *match;
    }
    return {.path = at};
}

}  // namespace bench
