#include "bench/web/edit_history.h"

#include <algorithm>

namespace bench::web {

void edit_history::remember(uint64_t version, const std::string& text) {
    // A version whose text is the last one's (a screen changed) shares it.
    bool same = !kept_.empty() && *kept_.back().second == text;
    auto shared = same ? kept_.back().second : std::make_shared<const std::string>(text);
    if (!same) bytes_ += shared->size();
    kept_.emplace_back(version, std::move(shared));
    while (kept_.size() > most_versions_ || (kept_.size() > 1 && bytes_ > most_bytes_)) {
        auto oldest = std::move(kept_.front().second);
        kept_.pop_front();
        if (kept_.front().second != oldest) bytes_ -= oldest->size();
    }
}

std::shared_ptr<const std::string> edit_history::find(uint64_t version) const {
    auto kept = std::ranges::find(kept_, version, &decltype(kept_)::value_type::first);
    return kept == kept_.end() ? nullptr : kept->second;
}

}  // namespace bench::web
