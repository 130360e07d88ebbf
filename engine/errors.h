#pragma once
// A required file that is missing or malformed. The entry point prints the
// message (which names the file) as one line and exits with a non-zero status.
#include <stdexcept>
#include <string>

namespace mirelune {

class AssetError : public std::runtime_error {
  public:
    AssetError(const std::string& file, const std::string& why)
        : std::runtime_error("[ERROR] " + file + " : " + why), file_(file) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

}  // namespace mirelune
