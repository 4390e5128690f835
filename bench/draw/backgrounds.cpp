/*
 * Finds a window's bitmap file, reads and decodes it, and keeps the result for later windows.
 * for_window chooses between the two names a window may give and turns failures into warnings;
 * background_cache::read holds one entry for each file, picture or problem; read_bmp does the
 * reading. The cache hands read_bmp a callback that compares the bitmap's size with what is left
 * of the budget, so a bitmap too large for it is refused before its pixels are decoded. Pictures
 * are held by shared_ptr, so one can outlive the cache.
 */
#include "bench/draw/backgrounds.h"

#include "bench/core/file_names.h"
#include "bench/core/little_endian.h"
#include "bench/core/panel_layout.h"
#include "bench/core/text_file.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {
namespace {

// The vector's length is not looked at: the caller must know that four bytes lie at `at`.
uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) { return little_endian::u32(b.data() + at); }

// "183.1 MiB", "3.5 KiB", "512 bytes"
std::string decoded_size(uint64_t bytes) {
    char text[32];
    if (bytes >= (1 << 20)) std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    else if (bytes >= (1 << 10)) std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / (1 << 10));
    else std::snprintf(text, sizeof text, "%u bytes", static_cast<unsigned>(bytes));
    return text;
}

// `before_decoding` is told the size, and may refuse it, before the pixels are decoded.
rgb_image read_bmp(const std::filesystem::path& file,
                   const std::function<void(int64_t width, int64_t height)>& before_decoding) {
    const std::string where = file.string();
    // The size the header gives is told first, so that a bitmap refused for it is not read.
    if (file_bytes head = read_file_start(file, 14 + 40);
        head.result == file_bytes::read && head.bytes.size() == 14 + 40 && head.bytes.starts_with("BM")) {
        std::vector<uint8_t> h(head.bytes.begin(), head.bytes.end());
        // Both are signed in the file, and a negative height means the rows run from the top down.
        // In 64 bits, std::abs holds even for -2147483648.
        int64_t width = static_cast<int32_t>(u32(h, 18)), height = static_cast<int32_t>(u32(h, 22));
        if (width > 0 && width <= MAX_BACKGROUND_SIDE && height != 0 && std::abs(height) <= MAX_BACKGROUND_SIDE) {
            // Called here and again after the full read, so the callback must bear being run twice
            // for one file. The one in background_cache::read only sets `size` and checks it.
            before_decoding(width, std::abs(height));
        }
    }
    file_bytes read = read_regular_file(file, MAX_BACKGROUND_BYTES);
    if (read.result == file_bytes::too_large) {
        throw bitmap_error(
            where + " is " +
            (read.size ? std::to_string(read.size) + " bytes" : "more than " + size_text(MAX_BACKGROUND_BYTES)) +
            ": a background bitmap is at most " + size_text(MAX_BACKGROUND_BYTES));
    }
    if (read.result == file_bytes::not_regular || read.result == file_bytes::directory)
        throw bitmap_error(where + " is not a regular file");
    if (read.result != file_bytes::read) throw bitmap_error(where + " cannot be read");
    std::vector<uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
        throw bitmap_error(where + " is not a BMP file: save the background as an uncompressed 8-bit or 24-bit BMP");
    }
    // Without the 14-byte file header each offset is 14 less than in the file: the width, at 18
    // above, is at 4 here.
    std::vector<uint8_t> dib(bytes.begin() + 14, bytes.end());
    const std::string what_to_do = ": save the background as an uncompressed 8-bit or 24-bit BMP";
    uint32_t bits = little_endian::u16(dib.data() + 14), compression = u32(dib, 16);
    if (compression != 0) throw bitmap_error(where + " is a compressed bitmap" + what_to_do);
    if (bits != 8 && bits != 24)
        throw bitmap_error(where + " has " + std::to_string(bits) + " bits a pixel" + what_to_do);
    int64_t width = static_cast<int32_t>(u32(dib, 4)), height = static_cast<int32_t>(u32(dib, 8));
    if (width > MAX_BACKGROUND_SIDE || std::abs(height) > MAX_BACKGROUND_SIDE) {
        throw bitmap_error(where + " is " + std::to_string(width) + " x " + std::to_string(std::abs(height)) +
                           " pixels: a background bitmap is at most " + std::to_string(MAX_BACKGROUND_SIDE) +
                           " pixels a side");
    }
    dib_header h = read_dib_header(dib, where);
    before_decoding(h.width, h.height);
    // The pixels lie where the file header says, which may be past the palette.
    uint64_t offset = u32(bytes, 10);
    // Joins the headers and palette directly to the pixels, dropping any gap, because decode_dib
    // is given no offset. With `h.pixel_offset` 40 and a file offset of 70, the 16 bytes from 54
    // to 69 go. The two tests also keep `h.pixel_offset` inside `dib`; an offset outside them
    // leaves `dib` as it was.
    if (offset >= 14 + h.pixel_offset && offset <= bytes.size()) {
        std::vector<uint8_t> joined(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(h.pixel_offset));
        joined.insert(joined.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
        dib = std::move(joined);
    }
    return decode_dib(dib, where);
}

}  // namespace

rgb_image read_bmp_file(const std::filesystem::path& file) {
    return read_bmp(file, [](int64_t, int64_t) {});
}

// The reference stays good while other files are added, since std::map does not move its elements.
// A problem is stored like a picture, so a second window naming a bad file gets the same text
// without another read.
const background_cache::entry& background_cache::read(const std::filesystem::path& file) {
#if defined(_WIN32)
    const std::filesystem::path key = lower_ascii(file.string());  // one file, however its name is spelled
#else
    const std::filesystem::path& key = file;
#endif
    auto found = files_.find(key);
    if (found != files_.end()) return found->second;
    entry e;
    try {
        uint64_t size = 0;
        auto within_budget = [&](int64_t width, int64_t height) {
            size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * sizeof(rgb);
            // `decoded_` grows only by sizes that passed this test, so the subtraction cannot
            // wrap. With the default 256 MiB, one bitmap of 8192 x 8192 takes 192 MiB and leaves
            // 64, so a second of that size is refused.
            if (size > budget_ - decoded_) {
                throw bitmap_error(file.string() + " is " + std::to_string(width) + " x " + std::to_string(height) +
                                   " pixels, " + decoded_size(size) +
                                   " decoded: the backgrounds of all windows take at most " + size_text(budget_) +
                                   " decoded, and " + decoded_size(decoded_) + " of it are taken");
            }
        };
        e.image = std::make_shared<const rgb_image>(read_bmp(file, within_budget));
        // Charged only once read_bmp has returned: a bitmap that fails to decode takes nothing
        // from the budget.
        decoded_ += size;
    } catch (const bitmap_error& error) {
        e.problem = error.what();
    }
    return files_.emplace(key, std::move(e)).first->second;
}

std::optional<background_bitmap> background_cache::for_window(const panel_window& window, const std::string& where,
                                                              extent screen, std::vector<config_warning>& warnings) {
    // A `line` of 0 means the key's own line is not known, and the window's line stands in.
    auto warn = [&](int line, const std::string& message) {
        warnings.push_back({where, line ? line : window.line, message + "; the window is drawn without it"});
    };
    // A file_1024 that is not found is passed over without a warning. One that is found but cannot
    // be used is warned of, and file= is still tried after it.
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
