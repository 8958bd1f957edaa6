#pragma once

#include "vesk/calibration/solver_random.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace vesk::calibration {

// Robust estimation by votes: the model is fitted to `max_iterations` random samples of
// `min_points` items; every sample whose fit succeeds and whose consensus set (the sample plus the
// other items that `is_inlier` accepts) holds at least `min_inliers` items gives each item of that
// set one vote. The final model is fitted once on the items that more than half of the accepted sets
// contained, in ascending item order. No model or error survives an iteration.
// Items are ordered by Less, which must be a strict total order (equal items share one vote). Samples come from the calling thread's
// solver generator, so repeated runs on one thread draw new samples.
// Threads: runs on the caller's thread; the callbacks are called there.
template <class Item, class Model, class Less = std::less<Item>>
class voting_ransac {
public:
    using fit_function = std::function<bool(const std::vector<Item>& items, Model& model, double& score)>;
    using inlier_function = std::function<bool(const Item& item, const Model& model)>;

    uint32_t min_points = 0;
    uint32_t min_inliers = 0;
    uint32_t max_iterations = 0;
    fit_function fit;
    inlier_function is_inlier;

    // `inliers` receives the majority items, `score` the final fit's score (the largest double until
    // then), `model` only the final fit. False with too few items, too few majority items or a false
    // final fit.
    bool run(const std::vector<Item>& items, Model& model, std::vector<Item>& inliers, double& score) const
    {
        inliers.clear();
        score = std::numeric_limits<double>::max();
        if (items.size() < min_points || !fit)
            return false;

        uint32_t accepted = 0;
        std::map<Item, uint32_t, Less> votes;
        std::vector<Item> pool;
        std::vector<Item> sample;
        std::vector<Item> consensus;
        solver_random& random = solver_random::for_this_thread();
        for (uint32_t iteration = 0; iteration < max_iterations; ++iteration) {
            pool = items;
            sample.clear();
            for (uint32_t draw = 0; draw < min_points; ++draw) {
                const size_t position = draw_index(random, pool.size());
                sample.push_back(pool[position]);
                pool[position] = pool.back();
                pool.pop_back();
            }
            Model candidate = identity_model();
            double candidate_score = 0.0;
            if (!fit(sample, candidate, candidate_score))
                continue;
            consensus = sample;
            if (is_inlier) {
                for (const Item& item : pool)
                    if (is_inlier(item, candidate))
                        consensus.push_back(item);
            }
            if (consensus.size() >= min_inliers) {
                ++accepted;
                // An item that appears twice in one set still gets one vote from it.
                std::map<Item, bool, Less> counted;
                for (const Item& item : consensus)
                    if (counted.emplace(item, true).second)
                        ++votes[item];
            }
        }
        for (const auto& [item, count] : votes)
            if (static_cast<double>(count) / static_cast<double>(accepted) > 0.5)
                inliers.push_back(item);
        if (inliers.size() < min_inliers)
            return false;
        return fit(inliers, model, score);
    }

private:
    // A uniform index below `size`; pools beyond the generator's 15 bits combine two draws.
    static size_t draw_index(solver_random& random, size_t size)
    {
        if (size <= static_cast<size_t>(solver_random::max_value) + 1)
            return static_cast<size_t>(random.next()) % size;
        const size_t wide = (static_cast<size_t>(random.next()) << 15) | static_cast<size_t>(random.next());
        return wide % size;
    }

    static Model identity_model()
    {
        Model model{};
        for (int i = 0; i < Model::rows() && i < Model::columns(); ++i)
            model(i, i) = 1.0;
        return model;
    }
};

} // namespace vesk::calibration
