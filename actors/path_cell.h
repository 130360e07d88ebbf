#pragma once
// A cell of the navigation grid and a path of them.
#include <vector>

namespace mirelune {

struct Cell {
    int col = 0;
    int row = 0;
    bool operator==(const Cell&) const = default;
};

using Path = std::vector<Cell>;

}  // namespace mirelune
