#include "driver/text_file.hpp"

#include <algorithm>
#include <cerrno>

#include "driver/text.hpp"

namespace zelvane {
namespace {

constexpr std::size_t block_size = 1 << 16;

// Why the response cannot be a pipe or a device: the run reads it back.
constexpr const char* not_a_regular_file = "it is not a regular file";

}  // namespace

output_claims::output_claims(std::vector<opened_input> inputs, standard_files streams)
    : inputs_(std::move(inputs)), streams_(streams) {}

output_claims::~output_claims() {
    for (const claimed& output : claimed_)
        if (output.descriptor >= 0) close_output(output.descriptor);
}

std::optional<refusal> output_claims::conflict(std::string_view name, const file_facts& facts) const {
    if (!facts.regular) return std::nullopt;
    const auto refuse = [name](std::string why) { return refusal{std::string(name), std::move(why)}; };
    // Emptied, the file would lose what the console has written into it so
    // far; written, its rows would splice into the console's text.
    if (facts.identity == streams_.output)
        return refusal{std::string(name), "it is the standard output of this run", true};
    if (facts.identity == streams_.error) return refuse("it is the standard error of this run");
    if (facts.identity == streams_.input) return refuse("it is the standard input of this run");
    // An input reached by the output's own name alone has been read whole and
    // is replaced. Reached any other way, writing would destroy it under a
    // name the user gave.
    for (const opened_input& input : inputs_) {
        if (input.identity != facts.identity) continue;
        const bool own_name = input.plain_name && input.entry && input.entry == folder_entry_of(std::string(name));
        if (facts.other_names || !own_name) return refuse("it is an input of this run");
    }
    if (!facts.name_leads_here) return refuse("it was replaced while it was being opened");
    for (const claimed& output : claimed_)
        if (output.regular && output.identity == facts.identity) return refuse("it is the same file as " + output.name);
    return std::nullopt;
}

std::optional<refusal> output_claims::first_refused(std::initializer_list<std::string_view> names) const {
    std::vector<claimed> ahead;
    for (const std::string_view name : names) {
        std::string text(name);
        const auto facts = facts_of(text);
        if (!facts || !facts->regular) continue;
        if (auto refused = conflict(name, *facts)) return refused;
        for (const claimed& earlier : ahead)
            if (earlier.identity == facts->identity) return refusal{text, "it is the same file as " + earlier.name};
        ahead.push_back({std::move(text), facts->identity, true, -1});
    }
    return std::nullopt;
}

std::optional<refusal> output_claims::claim(std::initializer_list<std::string_view> names, std::string_view read_back) {
    if (auto ahead = first_refused(names)) return ahead;
    const std::size_t first = claimed_.size();
    for (const std::string_view name : names)
        if (auto refused = claim_one(std::string(name), name == read_back)) return refused;
    for (std::size_t i = first; i < claimed_.size(); ++i) {
        if (!claimed_[i].regular) continue;
        if (const int error = cut_output(claimed_[i].descriptor, 0); error != 0)
            return refusal{claimed_[i].name, error_text(error)};
    }
    return std::nullopt;
}

// Opened without emptying, so that nothing is lost when the claim is refused.
// What is judged is the file the descriptor holds: the name may have led
// elsewhere at the open than it does now.
std::optional<refusal> output_claims::claim_one(std::string name, bool read_back) {
    if (before_open) before_open(name);
    int descriptor = -1;
    if (const int error = open_output(name, !read_back, descriptor); error != 0)
        return refusal{std::move(name), read_back && error == ENXIO ? not_a_regular_file : error_text(error)};
    if (after_open) after_open(name);
    const auto refuse = [&](std::string why) {
        close_output(descriptor);
        return refusal{std::move(name), std::move(why)};
    };
    const auto facts = facts_of(descriptor, name);
    if (!facts) return refuse("the system cannot say what file it is");
    if (read_back && !facts->regular) return refuse(not_a_regular_file);
    if (facts->regular) {
        if (auto refused = conflict(name, *facts)) {
            close_output(descriptor);
            return refused;
        }
        int error = 0;
        switch (lock_output(descriptor, error)) {
            case lock_outcome::locked:
                break;
            case lock_outcome::held_elsewhere:
                return refuse("another run is writing it");
            case lock_outcome::unsupported:
                // Unlocked, a second run could splice its rows into this one's.
                return refuse("it cannot be locked (" + error_text(error) + ")");
        }
    }
    claimed_.push_back({std::move(name), facts->identity, facts->regular, descriptor});
    return std::nullopt;
}

const output_claims::claimed* output_claims::find(std::string_view name) const {
    for (const claimed& output : claimed_)
        if (output.name == name) return &output;
    return nullptr;
}

std::optional<file_identity> output_claims::claimed_identity(std::string_view name) const {
    const claimed* output = find(name);
    if (output == nullptr || !output->regular) return std::nullopt;
    return output->identity;
}

text_file::text_file(output_claims& claims, std::string name, std::chrono::steady_clock::duration flush_interval)
    : name_(std::move(name)), flush_interval_(flush_interval) {
    if (claims.find(name_) == nullptr) {
        if (auto refused = claims.claim({name_}, {})) {
            refused_ = std::move(refused->reason);
            return;
        }
    }
    // A second descriptor of the claimed open: the claim's keeps the lock
    // after this file is closed, until the run ends.
    const output_claims::claimed* held = claims.find(name_);
    if (const int error = duplicate_output(held->descriptor, descriptor_); error != 0) {
        descriptor_ = -1;
        refused_ = zelvane::error_text(error);
        return;
    }
    regular_ = held->regular;
    sink_ = [descriptor = descriptor_](std::string_view bytes) { return write_output(descriptor, bytes); };
    if (claims.sink_for) sink_ = claims.sink_for(name_, std::move(sink_));
    last_flush_ = std::chrono::steady_clock::now();
    buffer_.reserve(block_size + block_size / 16);
}

text_file::~text_file() {
    if (descriptor_ >= 0) close_output(descriptor_);
}

void text_file::write(std::string_view rows) {
    if (descriptor_ < 0 || error_ != 0) return;
    put_crlf(rows, [this](std::string_view piece) {
        buffer_.append(piece);
        return true;
    });
    // One look at the clock a call is cheap next to rendering the row.
    if (buffer_.size() >= block_size || std::chrono::steady_clock::now() - last_flush_ >= flush_interval_)
        flush_buffer();
}

void text_file::flush_buffer() {
    last_flush_ = std::chrono::steady_clock::now();
    if (descriptor_ < 0 || buffer_.empty() || error_ != 0) return;
    if (const int error = sink_(buffer_); error != 0)
        fail(error);
    else
        bytes_written_ += buffer_.size();
    buffer_.clear();
}

// A block that did not reach the file whole is cut off again, so the file
// still ends after a whole row.
void text_file::fail(int error) {
    error_ = error;
    if (regular_) cut_output(descriptor_, bytes_written_);
}

bool text_file::close() {
    if (descriptor_ < 0) return false;
    flush_buffer();
    const int error = close_output(descriptor_);
    descriptor_ = -1;
    if (error != 0 && error_ == 0) error_ = error;
    return error_ == 0;
}

std::string text_file::error_text() const {
    if (!refused_.empty()) return refused_;
    return error_ == 0 ? "no error" : zelvane::error_text(error_);
}

}  // namespace zelvane
