#pragma once

#include <cstdint>

namespace vesk::math {

// Keeps long sums of 3-vectors or 3x3 matrices accurate: values add into level 0; every 1000
// additions a level hands its sum to the next one and starts again from zero. Level 2 takes
// carries without limit.
// Threads: a value; no locking.
template <class T>
class cascade_sum {
public:
    static constexpr uint64_t level_capacity = 1000;

    explicit cascade_sum(const T& zero = T{}) : zero_(zero), sums_{zero, zero, zero} {}

    void add(const T& value)
    {
        sums_[0] = sums_[0] + value;
        ++counters_[0];
        for (int level = 0; level < 2; ++level) {
            if (counters_[level] < level_capacity)
                break;
            counters_[level] = 0;
            ++counters_[level + 1];
            sums_[level + 1] = sums_[level + 1] + sums_[level];
            sums_[level] = zero_;
        }
    }

    // (level 0 + level 1) + level 2.
    T total() const { return (sums_[0] + sums_[1]) + sums_[2]; }

    uint64_t counter(int level) const { return counters_[level]; }

private:
    T zero_;
    T sums_[3];
    uint64_t counters_[3] = {0, 0, 0};
};

} // namespace vesk::math
