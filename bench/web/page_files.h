// The page's files, compiled into the bench from bench/web/page/: the server serves these
// and nothing else, so no request can name a file on the disk.
#pragma once

#include <span>
#include <string_view>

namespace bench::web {

struct page_file {
    std::string_view name;  // as requested: index.html is served at /
    std::string_view type;
    std::string_view content;
};

std::span<const page_file> page_files();

}  // namespace bench::web
