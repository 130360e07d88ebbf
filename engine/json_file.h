#pragma once
// JSON files with their key order kept.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace mirelune {

using ojson = nlohmann::ordered_json;

// Parsed file, or nullopt when it is missing, unreadable or not valid JSON.
std::optional<ojson> read_json_file(const std::string& path);

// Why a bounded read gave no value.
enum class JsonRefusal { none, unreadable, too_large, too_deep, invalid };
struct BoundedJson {
    std::optional<ojson> value;
    JsonRefusal refusal = JsonRefusal::none;
    std::uintmax_t size = 0;  // bytes of the file, when it could be looked at
    // Why it could not be opened or read (unreadable): the system's error, ENOENT when there is
    // no file, ELOOP for a symbolic link, EINVAL for what is not a regular file.
    int error = 0;
};
// A file from outside: read only when it is a regular file of its own (not through a symbolic
// link, never waiting on a pipe or a device); one longer than max_bytes is not read, one whose
// arrays and objects nest deeper than max_depth is not parsed. The parser itself does not recurse,
// but copying, dumping and comparing a value do, one stack frame per level, so nothing deeper than
// the limit may leave here.
BoundedJson read_json_file_bounded(const std::string& path, std::size_t max_bytes, int max_depth);
// Deepest nesting of arrays and objects in `text`; brackets inside strings do
// not count. Stops counting once `stop_above` is passed.
int json_nesting_depth(std::string_view text, int stop_above);

// Parsed file; throws AssetError naming the file when missing or invalid.
ojson load_json_required(const std::string& path);
// Two-space indentation, non-ASCII escaped as \uXXXX, no trailing line break.
std::string dump_json_pretty(const ojson& value);
// Replaces the whole file without ever truncating it: the text goes to a new
// file in the same folder (`path`.<pid>-<n>.tmp, made with O_EXCL and never
// through a link), flushed to disk, then renamed over the old one. A symbolic
// link at `path` is replaced by the file, its target left alone. On failure
// the old file is untouched; returns false and sets *error to the system's
// text.
bool write_text_file(const std::string& path, const std::string& text, std::string* error);

// Removes the temporaries of write_text_file that a killed process left in
// `dir` beside `file_name`: regular files only, of processes no longer running
// (or of this one, which must not be saving then: call it at start). Returns
// how many were removed.
int remove_stale_temporaries(const std::string& dir, const std::string& file_name);

// Test seam: while set, write_text_file fails at `step` with `err`, as a full
// disk, a folder out of inodes or a descriptor limit would make it fail.
enum class WriteStep { none, create_temp, write_temp };
void fail_text_writes_for_tests(WriteStep step, int err);

}  // namespace mirelune
