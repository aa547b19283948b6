#pragma once

#include <cstddef>
#include <sstream>
#include <vector>

namespace rpsls {

// Collects what is written, and how much had been written at each flush.
class RecordingBuffer : public std::stringbuf {
public:
    std::vector<std::size_t> flushedAt;

protected:
    int sync() override {
        flushedAt.push_back(str().size());
        return 0;
    }
};

}  // namespace rpsls
