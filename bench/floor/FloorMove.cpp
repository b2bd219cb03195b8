#include "bench/floor/FloorMove.h"

#include <unistd.h>

#include <cstdio>

namespace floor_bench {

int MoveLeftAndWrite(Board& board, int fd) {
    int points = 0;
    for (auto& row : board) {
        std::array<int, 5> out{};
        int n = 0;
        bool mergeable = false;
        for (int v : row) {
            if (v == 0) continue;
            if (mergeable && out[static_cast<size_t>(n - 1)] == v) {
                out[static_cast<size_t>(n - 1)] *= 2;
                points += 2 * v;
                mergeable = false;
            } else {
                out[static_cast<size_t>(n++)] = v;
                mergeable = true;
            }
        }
        row = out;
    }
    bool placed = false;
    for (auto& row : board)
        for (int& v : row)
            if (v == 0 && !placed) v = 2, placed = true;
    char record[200];
    int used = 0;
    for (const auto& row : board)
        for (int v : row) used += std::snprintf(record + used, sizeof record - static_cast<size_t>(used), "%d ", v);
    for (int i = used; i < 200; ++i) record[i] = ' ';
    if (write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) return -1;
    return points;
}

}  // namespace floor_bench
