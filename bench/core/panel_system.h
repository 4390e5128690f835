// The stand-in panel system: the panels function table a module calls, the token
// variables it reads and the key events it sends, and a trace of what happened in order.
#pragma once

#include "frame/host.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct key_event {
    uint32_t id;
    uint32_t value;
    bool operator==(const key_event&) const = default;
};

enum class trace_kind { service, lookup_var, refresh, update, key_event, mouse };

// One step of the host's conversation with a module, in the order it happened.
struct trace_entry {
    trace_kind kind;
    int64_t number;  // service id, token id, element index, key event id or area index
    bool operator==(const trace_entry&) const = default;
};

class variable_store {
public:
    void set_number(uint32_t token, double value);
    void set_word(uint32_t token, uint32_t value);           // the low 4 bytes; the high 4 become 0
    void set_value(uint32_t token, const var_value& value);  // all eight bytes as they stand
    double number(uint32_t token) const;
    uint32_t word(uint32_t token) const;
    var_value value(uint32_t token) const;  // a token never set reads as 0
    const std::map<uint32_t, var_value>& all() const { return values_; }

private:
    std::map<uint32_t, var_value> values_;
};

// One panel system per process at a time: the table's functions carry no context, so they
// reach the one that is alive.
class panel_system {
public:
    panel_system();
    ~panel_system();
    panel_system(const panel_system&) = delete;
    panel_system& operator=(const panel_system&) = delete;

    panels_table& panels() { return panels_; }
    variable_store& variables() { return variables_; }
    const variable_store& variables() const { return variables_; }
    const std::vector<key_event>& key_events() const { return key_events_; }
    void clear_key_events() { key_events_.clear(); }

    const std::vector<trace_entry>& trace() const { return trace_; }
    void clear_trace() { trace_.clear(); }
    void record(trace_kind kind, int64_t number) { trace_.push_back({kind, number}); }

    // What the table's two functions do.
    void send_key_event(uint32_t id, uint32_t value);
    void look_up(module_var& record);        // a module's own lookup, traced
    void refresh(module_var& record) const;  // fills the value part from the store

    static panel_system* current();

private:
    panels_table panels_{};
    variable_store variables_;
    std::vector<key_event> key_events_;
    std::vector<trace_entry> trace_;
};

// The message printed when a module calls a table slot other than the two it may use.
std::string unexpected_call_message(std::size_t byte_offset);

}  // namespace bench
