// The layout versions kept for undo and redo: the configuration's text at each layout
// version, oldest first, the last HISTORY_VERSIONS of them within HISTORY_BYTES of text (the
// newest is kept whatever its size). Versions whose text is the same share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace bench::web {

inline constexpr std::size_t HISTORY_VERSIONS = 500;
inline constexpr std::size_t HISTORY_BYTES = 64 << 20;

class edit_history {
public:
    explicit edit_history(std::size_t versions = HISTORY_VERSIONS, std::size_t bytes = HISTORY_BYTES)
        : most_versions_(versions > 0 ? versions : 1), most_bytes_(bytes) {}
    // The text at `version`, newer than every version kept; the oldest go past the limits.
    void remember(uint64_t version, const std::string& text);
    // The text at `version`; null when it is not kept (never was, or went past the limits).
    std::shared_ptr<const std::string> find(uint64_t version) const;
    std::size_t versions() const { return kept_.size(); }
    std::size_t bytes() const { return bytes_; }  // of the texts kept, each shared one once

private:
    std::size_t most_versions_, most_bytes_;
    std::deque<std::pair<uint64_t, std::shared_ptr<const std::string>>> kept_;
    std::size_t bytes_ = 0;
};

}  // namespace bench::web
