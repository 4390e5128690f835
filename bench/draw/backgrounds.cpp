/*
 * Turns a window's file= and file_1024= names into decoded pictures. A request goes from the
 * window's names through a folder lookup to the cache, which reads and decodes a BMP the first
 * time its path is asked for and keeps the picture or the reason it failed. Bitmap errors are
 * thrown while reading, caught at the cache and end as warnings on the configuration's line, so a
 * bad bitmap costs a window its background and not the whole panel.
 */
#include "bench/draw/backgrounds.h"

#include "bench/core/file_names.h"
#include "bench/core/panel_layout.h"
#include "bench/core/text_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace bench {
namespace {

uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

rgb_image read_bmp_file(const std::filesystem::path& file) {
    const std::string where = file.string();
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error) throw bitmap_error(where + " cannot be read");
    if (size > MAX_BACKGROUND_BYTES) {
        throw bitmap_error(where + " is " + std::to_string(size) + " bytes: a background bitmap is at most " +
                           size_text(MAX_BACKGROUND_BYTES));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The iterators read the stream's buffer directly, so the fail bit seen here is the one a
    // failed open leaves behind.
    if (!in.eof() && in.fail()) throw bitmap_error(where + " cannot be read");
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
        throw bitmap_error(where + " is not a BMP file: save the background as an uncompressed 8-bit or 24-bit BMP");
    }
    // What follows the 14-byte file header is a DIB, so offsets into dib are 14 less than offsets
    // into the file.
    std::vector<uint8_t> dib(bytes.begin() + 14, bytes.end());
    const std::string what_to_do = ": save the background as an uncompressed 8-bit or 24-bit BMP";
    uint32_t bits = static_cast<uint32_t>(dib[14] | dib[15] << 8), compression = u32(dib, 16);
    if (compression != 0) throw bitmap_error(where + " is a compressed bitmap" + what_to_do);
    if (bits != 8 && bits != 24) throw bitmap_error(where + " has " + std::to_string(bits) + " bits a pixel" + what_to_do);
    // Both sides are signed: a negative height marks rows stored top down, hence the abs in the
    // limit and in the message.
    int64_t width = static_cast<int32_t>(u32(dib, 4)), height = static_cast<int32_t>(u32(dib, 8));
    if (width > MAX_BACKGROUND_SIDE || std::abs(height) > MAX_BACKGROUND_SIDE) {
        throw bitmap_error(where + " is " + std::to_string(width) + " x " + std::to_string(std::abs(height)) +
                           " pixels: a background bitmap is at most " + std::to_string(MAX_BACKGROUND_SIDE) + " pixels a side");
    }
    dib_header h = read_dib_header(dib, where);
    // The pixels lie where the file header says, which may be past the palette.
    uint64_t offset = u32(bytes, 10);
    // Closes any gap between palette and pixels, as decoding expects them adjacent. With a 40-byte
    // header and 256 palette entries pixel_offset is 1064, so a file offset of 1080 drops the two
    // bytes from 1078. The two tests also keep pixel_offset within dib; an offset that fails them
    // leaves dib as it was.
    if (offset >= 14 + h.pixel_offset && offset <= bytes.size()) {
        std::vector<uint8_t> joined(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(h.pixel_offset));
        joined.insert(joined.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
        dib = std::move(joined);
    }
    return decode_dib(dib, where);
}

const background_cache::entry& background_cache::read(const std::filesystem::path& file) {
    auto found = files_.find(file);
    if (found != files_.end()) return found->second;
    // Failures are stored too, so a bad file is not read again. References to map entries stay
    // valid as others are added.
    entry e;
    try {
        e.image = std::make_shared<const rgb_image>(read_bmp_file(file));
    } catch (const bitmap_error& error) {
        e.problem = error.what();
    }
    return files_.emplace(file, std::move(e)).first->second;
}

std::optional<background_bitmap> background_cache::for_window(const panel_window& window, const std::string& where, extent screen,
                                                        std::vector<config_warning>& warnings) {
    auto warn = [&](int line, const std::string& message) {
        warnings.push_back({where, line ? line : window.line, message + "; the window is drawn without it"});
    };
    // A file_1024 that is not found falls through to file= silently; one that is found but
    // unreadable adds a warning first.
    if (!window.file_1024.empty() && screen.width >= FILE_1024_WIDTH) {
        found_file f = find_in_folder(folder_, window.file_1024);
        if (f.path) {
            const entry& e = read(*f.path);
            if (e.image) return background_bitmap{*f.path, e.image};
            warn(window.file_1024_line, "file_1024=" + excerpt(window.file_1024) + ": " + e.problem);
        }
    }
    if (window.file.empty()) return std::nullopt;
    found_file f = find_in_folder(folder_, window.file);
    if (!f.path) {
        warn(window.file_line, "file=" + excerpt(window.file) + ": " + f.problem);
        return std::nullopt;
    }
    const entry& e = read(*f.path);
    if (!e.image) {
        warn(window.file_line, "file=" + excerpt(window.file) + ": " + e.problem);
        return std::nullopt;
    }
    return background_bitmap{*f.path, e.image};
}

}  // namespace bench
