#pragma once
// A compiled gettext catalogue (.mo, as msgfmt writes it), read as hostile
// input: every offset and length is checked against the file, and the work is
// bounded by MAX_BYTES and MAX_STRING_BYTES whatever the file claims. Texts are
// looked up by their source text; a message with a context is keyed
// "context\x04text", as gettext does.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mirelune {

class Mo_catalogue {
  public:
    // A game's catalogue is a few tens of KB.
    static constexpr std::size_t MAX_BYTES = 4 * 1024 * 1024;
    // Strings may share bytes in a forged file: the sum of the lengths read is bounded too.
    static constexpr std::size_t MAX_STRING_BYTES = 16 * 1024 * 1024;

    // Nothing, with the reason in `error`, when the bytes are not a catalogue.
    static std::optional<Mo_catalogue> parse(std::string bytes, std::string* error = nullptr);
    static std::optional<Mo_catalogue> load(const std::string& path, std::string* error = nullptr);

    // The translation, or nothing when the catalogue has none (or an empty one). A
    // plural entry answers its first form.
    std::optional<std::string_view> find(std::string_view msgid) const;
    // A field of the catalogue's header ("Language", "X-Language-Name"), empty when absent.
    std::string header_field(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }

  private:
    Mo_catalogue() = default;

    // On the heap, so that the views below, which point into it, survive a move.
    std::unique_ptr<const std::string> bytes_;
    std::unordered_map<std::string_view, std::string_view> entries_;
    std::string_view header_;
};

}  // namespace mirelune
