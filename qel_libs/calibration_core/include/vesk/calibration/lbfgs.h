#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

// The program's own minimiser of smooth objectives: limited-memory BFGS with a More-Thuente line
// search, with plain steepest descent, a conjugate mixing step and a diagonal scaling as variants.
// It lives outside the engine namespace on purpose: the mapping and vision code call it too.
namespace LBFGS {

// Statuses of a run; 0 to 2 are successes.
enum status_code : int32_t {
    status_converged_relative = 0, // |g| / max(|x|, 1) <= epsilon (also at the start point)
    status_converged_absolute = 1, // |g| < epsilon_abs (also at the start point)
    status_step_out_of_range = 2,  // the accepted step lies outside [min_step, max_step]
    status_max_iterations = 3,     // max_iterations iterations ran without convergence
    status_line_search_failed = 4, // no step was accepted; x holds the best point seen
    status_empty = 5,              // no variables
    status_stopped = 7,            // the callback asked to stop
};

struct parameters {
    // Kinds: 0 steepest descent (m 0); 1 conjugate mixing without history (m 0); 2 L-BFGS with
    // diagonal scaling and conjugate mixing; 3 (and any unknown value) plain L-BFGS; 4 L-BFGS with
    // diagonal scaling.
    explicit parameters(int kind = 3);

    double ftol = 1e-4;  // sufficient-decrease coefficient of the line search
    double xtol = 1e-16; // relative width under which the search interval counts as collapsed
    double wolfe = 0.9;  // curvature coefficient of the line search
    double min_step = 1e-20;
    double max_step = 1e20;
    double epsilon = 1e-9;      // converged when |g| <= epsilon * max(1, |x|)
    double epsilon_abs = 1e-10; // converged when |g| < epsilon_abs
    int32_t m = 7;              // correction pairs kept
    int32_t max_linesearch = 20;
    uint32_t max_iterations = 10000;
    bool verbose = false; // for the callers' callbacks; the minimiser prints nothing
    bool conjugate = false;
    bool diagonal = false;
    bool parallel = false; // vector loops on an OpenMP team
};

struct IterationInfo {
    int32_t iteration; // 1 after the first completed iteration
    const std::vector<double>& x;
    double fx;
    const std::vector<double>& gradient;
    double gradient_norm;
};

struct result {
    explicit result(const parameters& used) : params(used) {}

    parameters params;
    bool success = true;
    int32_t status = 0;
    int32_t iterations = 0;
    double fx = std::numeric_limits<double>::max();

    void set_status(int32_t value)
    {
        status = value;
        success = value >= 0 && value <= 2;
    }
};

// objective(point, gradient) -> value: writes the gradient (the point's size) and returns the value.
using objective_function = std::function<double(const std::vector<double>&, std::vector<double>&)>;
// callback(info) -> keep going.
using iteration_callback = std::function<bool(const IterationInfo&)>;

// Threads: one run at a time per minimiser; the objective and the callback are called on the
// calling thread, only the vector loops may use OpenMP threads (with `parallel`).
class minimizer {
public:
    explicit minimizer(const parameters& params) : params_(params) {}

    // Minimises from x; on return x holds the accepted point, or after a failed line search the
    // point with the lowest value seen. The objective is evaluated once at the start and then only
    // at the line search's trial points. An empty callback is never called. m is lowered to the
    // number of variables and stays lowered.
    result minimize(std::vector<double>& x, objective_function objective, iteration_callback callback);

    const parameters& get_parameters() const { return params_; }

private:
    parameters params_;
};

} // namespace LBFGS
