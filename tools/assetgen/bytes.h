#pragma once
// Little-endian fields of the binary formats the generator writes (GIF, ICO).
#include <cstdint>
#include <vector>

namespace assetgen {

inline void put_le16(std::vector<unsigned char>& o, unsigned v) {
    o.push_back(v & 0xFF);
    o.push_back((v >> 8) & 0xFF);
}
inline void put_le32(std::vector<unsigned char>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 0xFF);
}

}  // namespace assetgen
