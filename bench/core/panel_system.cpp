/*
 * Builds the function table a module calls and serves it from a store of token values. Every slot
 * starts as a stub that aborts the process, then two are pointed at free functions that forward
 * through current_host to the live panel_system. Key events and lookups made that way also enter
 * its trace; with no live host both functions do nothing.
 */
#include "bench/core/panel_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace bench {
namespace {

panel_system* current_host = nullptr;

int HOST_CALL table_trigger_key_event(uint32_t id, uint32_t value) {
    if (current_host) current_host->send_key_event(id, value);
    return 0;
}

void HOST_CALL table_lookup_var(module_var* record) {
    if (current_host && record) current_host->look_up(*record);
}

// A slot the modules must never call. Its arguments are unknown, so returning could
// leave the caller's stack unbalanced: report the slot and stop.
template <std::size_t Slot>
void unexpected_slot() {
    std::fputs((unexpected_call_message(Slot * sizeof(host_slot)) + "\n").c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

// One instantiation per slot, so a stub knows its index without arguments: with 4-byte slots, slot
// 3 reports byte 0xC.
template <std::size_t... Slots>
void fill_unexpected(host_slot* slots, std::index_sequence<Slots...>) {
    ((slots[Slots] = &unexpected_slot<Slots>), ...);
}

}  // namespace

std::string unexpected_call_message(std::size_t byte_offset) {
    char text[96];
    std::snprintf(text, sizeof text, "unexpected host call: panels table slot at byte 0x%zX", byte_offset);
    return text;
}

void variable_store::set_number(uint32_t token, double value) {
    var_value v{.bytes = {}};
    v.number = value;
    values_[token] = v;
}

void variable_store::set_word(uint32_t token, uint32_t value) {
    var_value v{.bytes = {}};
    v.word = value;
    values_[token] = v;
}

void variable_store::set_value(uint32_t token, const var_value& value) { values_[token] = value; }

var_value variable_store::value(uint32_t token) const {
    auto found = values_.find(token);
    // Looking up without inserting keeps all() to the tokens that were set.
    return found == values_.end() ? var_value{.bytes = {}} : found->second;
}

double variable_store::number(uint32_t token) const { return value(token).number; }
uint32_t variable_store::word(uint32_t token) const { return value(token).word; }

panel_system::panel_system() {
    // Throwing here leaves current_host on the first host, as the destructor does not run for a
    // failed constructor.
    if (current_host) throw std::logic_error("only one bench host may exist at a time");
    static_assert(sizeof(panels_table) == PANELS_TABLE_SLOTS * sizeof(host_slot));
    host_slot slots[PANELS_TABLE_SLOTS];
    fill_unexpected(slots, std::make_index_sequence<PANELS_TABLE_SLOTS>{});
    // Overwrites the whole table, so the two real functions must be assigned after it.
    std::memcpy(&panels_, slots, sizeof panels_);
    panels_.trigger_key_event = table_trigger_key_event;
    panels_.lookup_var = table_lookup_var;
    current_host = this;
}

panel_system::~panel_system() { current_host = nullptr; }

panel_system* panel_system::current() { return current_host; }

void panel_system::send_key_event(uint32_t id, uint32_t value) {
    key_events_.push_back({id, value});
    record(trace_kind::key_event, id);
}

void panel_system::refresh(module_var& record) const {
    // Must come before the new value is stored: a record holding 5 refreshed to 7 ends with
    // previous 5.
    record.previous = record.value;
    record.value = variables_.value(record.token_id);
}

void panel_system::look_up(module_var& record) {
    refresh(record);
    // The parameter hides the method record, hence this->.
    this->record(trace_kind::lookup_var, record.token_id);
}

}  // namespace bench
