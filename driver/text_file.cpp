#include "driver/text_file.hpp"

#include <algorithm>
#include <cerrno>

namespace zelvane {
namespace {

constexpr std::size_t block_size = 1 << 16;

}  // namespace

void append_crlf(std::string& out, std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        const auto lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            out.append(text.substr(start));
            return;
        }
        out.append(text.substr(start, lf - start));
        out.append("\r\n");
        start = lf + 1;
    }
}

output_claims::output_claims(std::vector<file_identity> inputs) : inputs_(std::move(inputs)) {}

output_claims::~output_claims() {
    for (const claimed& output : claimed_)
        if (output.descriptor >= 0) close_output(output.descriptor);
}

std::optional<std::string> output_claims::conflict(const file_facts& facts) const {
    if (!facts.regular) return std::nullopt;
    // The same file under the output's own name alone is an input read whole
    // and then replaced; under another name too, writing would destroy it.
    if (facts.other_names && std::find(inputs_.begin(), inputs_.end(), facts.identity) != inputs_.end())
        return "it is an input of this run";
    for (const claimed& output : claimed_)
        if (output.identity == facts.identity) return "it is the same file as " + output.name;
    return std::nullopt;
}

std::optional<refusal> output_claims::first_refused(std::initializer_list<std::string_view> names) const {
    std::vector<claimed> ahead;
    for (const std::string_view name : names) {
        std::string text(name);
        const auto facts = facts_of(text);
        if (!facts || !facts->regular) continue;
        if (auto why = conflict(*facts)) return refusal{text, std::move(*why)};
        for (const claimed& earlier : ahead)
            if (earlier.identity == facts->identity) return refusal{text, "it is the same file as " + earlier.name};
        ahead.push_back({std::move(text), facts->identity, -1});
    }
    return std::nullopt;
}

text_file::text_file(output_claims& claims, std::string name, std::chrono::steady_clock::duration flush_interval)
    : name_(std::move(name)), flush_interval_(flush_interval) {
    claim(claims);
}

// Opened without emptying, so that nothing is lost when the claim is refused;
// emptied once the file is known to be this run's alone.
void text_file::claim(output_claims& claims) {
    int descriptor = -1;
    if (const int error = open_output(name_, descriptor); error != 0) {
        error_ = error;
        return;
    }
    const auto facts = facts_of(descriptor, name_);
    const auto refuse = [&](std::string why) {
        refused_ = std::move(why);
        close_output(descriptor);
    };
    if (!facts) return refuse("the system cannot say what file it is");
    if (facts->regular) {
        if (auto why = claims.conflict(*facts)) return refuse(std::move(*why));
        if (lock_output(descriptor) == lock_outcome::held_elsewhere) return refuse("another run is writing it");
        if (const int error = cut_output(descriptor, 0); error != 0) {
            error_ = error;
            close_output(descriptor);
            return;
        }
        // A second descriptor keeps the lock after this file is closed, until
        // the run ends. Without one, the lock ends with the file.
        int held = -1;
        if (duplicate_output(descriptor, held) != 0) held = -1;
        claims.claimed_.push_back({name_, facts->identity, held});
    }
    descriptor_ = descriptor;
    regular_ = facts->regular;
    last_flush_ = std::chrono::steady_clock::now();
    buffer_.reserve(block_size + block_size / 16);
}

text_file::~text_file() {
    if (descriptor_ >= 0) close_output(descriptor_);
}

void text_file::write(std::string_view rows) {
    if (descriptor_ < 0 || error_ != 0) return;
    append_crlf(buffer_, rows);
    // One look at the clock a call is cheap next to rendering the row.
    if (buffer_.size() >= block_size || std::chrono::steady_clock::now() - last_flush_ >= flush_interval_)
        flush_buffer();
}

void text_file::flush_buffer() {
    last_flush_ = std::chrono::steady_clock::now();
    if (descriptor_ < 0 || buffer_.empty() || error_ != 0) return;
    if (const int error = write_output(descriptor_, buffer_); error != 0)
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
