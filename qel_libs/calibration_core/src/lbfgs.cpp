#include "vesk/calibration/lbfgs.h"

#include <algorithm>
#include <cmath>

// With the parallel flag, loops over vectors long enough to repay the team's start-up run on an
// OpenMP team (static schedule, partial sums combined per thread); the others never enter the
// OpenMP run time.
#if defined(_OPENMP)
#define LBFGS_OMP_SUM _Pragma("omp parallel for reduction(+ : sum) schedule(static)")
#define LBFGS_OMP_FOR _Pragma("omp parallel for schedule(static)")
#else
#define LBFGS_OMP_SUM
#define LBFGS_OMP_FOR
#endif

// for (long i = 0; i < n; ++i) body, on the team when `team` is true.
#define LBFGS_LOOP(team, body)             \
    do {                                   \
        if (team) {                        \
            LBFGS_OMP_FOR                  \
            for (long i = 0; i < n; ++i) { \
                body;                      \
            }                              \
        } else {                           \
            for (long i = 0; i < n; ++i) { \
                body;                      \
            }                              \
        }                                  \
    } while (false)

namespace LBFGS {

namespace lbfgs_detail {

// The vector loops, serial in index order or split over an OpenMP team.
struct vector_loops {
    long n;
    bool parallel;

    static constexpr long team_threshold = 8192;
    bool team() const { return parallel && n >= team_threshold; }

    double dot(const double* a, const double* b) const
    {
        double sum = 0.0;
        if (team()) {
            LBFGS_OMP_SUM
            for (long i = 0; i < n; ++i)
                sum += a[i] * b[i];
        } else {
            for (long i = 0; i < n; ++i)
                sum += a[i] * b[i];
        }
        return sum;
    }
    double norm(const double* a) const { return std::sqrt(dot(a, a)); }
    void scale(double* a, double s) const { LBFGS_LOOP(team(), a[i] *= s); }
    // b += s * a
    void axpy(double s, const double* a, double* b) const { LBFGS_LOOP(team(), b[i] += s * a[i]); }
    void copy(const double* from, double* to) const { LBFGS_LOOP(team(), to[i] = from[i]); }
    void negate(const double* from, double* to) const { LBFGS_LOOP(team(), to[i] = -from[i]); }
    // to = a - b
    void difference(const double* a, const double* b, double* to) const { LBFGS_LOOP(team(), to[i] = a[i] - b[i]); }
    void multiply(const double* factors, double* a) const { LBFGS_LOOP(team(), a[i] *= factors[i]); }
    // x = x0 + step * d
    void trial_point(const double* x0, double step, const double* d, double* x) const
    {
        LBFGS_LOOP(team(), x[i] = x0[i] + step * d[i]);
    }
};

// The More-Thuente line search (MINPACK cvsrch and cstep) in reverse-communication form: `start`
// and `after_evaluation` return -1 when the caller must evaluate the objective at x, otherwise the
// search's final status (1 accepted).
class more_thuente {
public:
    more_thuente(const parameters& params, const vector_loops& loops) : params_(params), loops_(loops) {}

    int start(double& step, double fx, double initial_slope, const double* x0, const double* d, double* x)
    {
        const parameters& p = params_;
        if (!(step > 0.0) || p.ftol < 0.0 || p.wolfe < 0.0 || p.xtol < 0.0 || p.min_step < 0.0 ||
            p.min_step > p.max_step || p.max_linesearch <= 0)
            return 0;
        dginit_ = initial_slope;
        // Not a descent direction (a NaN slope included).
        if (!(dginit_ < 0.0))
            return 0;
        brackt_ = false;
        stage1_ = true;
        nfev_ = 0;
        info_ = 1;
        finit_ = fx;
        dgtest_ = p.ftol * dginit_;
        width_ = p.max_step - p.min_step;
        width1_ = 2.0 * width_;
        stx_ = sty_ = 0.0;
        fx_x_ = fy_ = finit_;
        dx_ = dy_ = dginit_;
        next_trial(step, x0, d, x);
        return -1;
    }

    int after_evaluation(double& step, double fx, double dg, bool conjugate, const double* x0, const double* d,
                         double* x)
    {
        const parameters& p = params_;
        int status = 0;
        ++nfev_;
        const double ftest1 = finit_ + step * dgtest_;
        if ((brackt_ && (step <= stmin_ || step >= stmax_)) || info_ == 0)
            status = 6;
        if (step == p.max_step && fx <= ftest1 && dg <= dgtest_)
            status = 5;
        if (step == p.min_step && (fx > ftest1 || dg >= dgtest_))
            status = 4;
        if (nfev_ >= p.max_linesearch)
            status = 3;
        if (brackt_ && stmax_ - stmin_ <= p.xtol * stmax_)
            status = 2;

        const bool curvature = conjugate ? (dg >= p.wolfe * dginit_ || dg <= (2.0 - p.wolfe) * dginit_)
                                         : std::fabs(dg) <= -p.wolfe * dginit_;
        if (fx <= ftest1 && curvature)
            return 1;
        if (status != 0)
            return status;

        if (stage1_ && fx <= ftest1 && dg >= std::min(p.ftol, p.wolfe) * dginit_)
            stage1_ = false;

        if (stage1_ && fx <= fx_x_ && fx > ftest1) {
            // The modified function psi(a) = f(a) - a * dgtest until a step with sufficient decrease.
            double fm = fx - step * dgtest_;
            double fxm = fx_x_ - stx_ * dgtest_;
            double fym = fy_ - sty_ * dgtest_;
            double dgm = dg - dgtest_;
            double dxm = dx_ - dgtest_;
            double dym = dy_ - dgtest_;
            update_interval(fxm, dxm, fym, dym, step, fm, dgm);
            fx_x_ = fxm + stx_ * dgtest_;
            fy_ = fym + sty_ * dgtest_;
            dx_ = dxm + dgtest_;
            dy_ = dym + dgtest_;
        } else {
            update_interval(fx_x_, dx_, fy_, dy_, step, fx, dg);
        }

        if (brackt_) {
            if (std::fabs(sty_ - stx_) >= 0.66 * width1_)
                step = stx_ + 0.5 * (sty_ - stx_);
            width1_ = width_;
            width_ = std::fabs(sty_ - stx_);
        }
        next_trial(step, x0, d, x);
        return -1;
    }

private:
    void next_trial(double& step, const double* x0, const double* d, double* x)
    {
        const parameters& p = params_;
        if (brackt_) {
            stmin_ = std::min(stx_, sty_);
            stmax_ = std::max(stx_, sty_);
        } else {
            stmin_ = stx_;
            stmax_ = step + 4.0 * (step - stx_);
        }
        step = std::max(step, p.min_step);
        step = std::min(step, p.max_step);
        if ((brackt_ && (step <= stmin_ || step >= stmax_)) || nfev_ >= p.max_linesearch - 1 || info_ == 0 ||
            (brackt_ && stmax_ - stmin_ <= p.xtol * stmax_) || !std::isfinite(step))
            step = stx_;
        loops_.trial_point(x0, step, d, x);
    }

    // cstep: a safeguarded step from cubic, quadratic and secant interpolation, and the update of the
    // interval [stx, sty] that contains a step satisfying the search's conditions.
    void update_interval(double& fx, double& dx, double& fy, double& dy, double& stp, double fp, double dp)
    {
        const double stpmin = params_.min_step;
        const double stpmax = stmax_;
        const double stx = stx_;
        info_ = 0;
        if ((brackt_ && (stp <= std::min(stx_, sty_) || stp >= std::max(stx_, sty_))) || dx * (stp - stx) >= 0.0 ||
            stpmax < stpmin)
            return;

        bool bound = false;
        double stpf = 0.0;
        if (fp > fx) {
            // Case 1: a higher value; the minimum is bracketed.
            info_ = 1;
            bound = true;
            const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
            const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
            double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
            if (stp < stx)
                gamma = -gamma;
            const double p = (gamma - dx) + theta;
            const double q = ((gamma - dx) + gamma) + dp;
            const double r = p / q;
            const double stpc = stx + r * (stp - stx);
            const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
            if (std::fabs(stpc - stx) < std::fabs(stpq - stx))
                stpf = stpc;
            else
                stpf = stpc + (stpq - stpc) / 2.0;
            // Keep the new step clear of stx.
            const double minimum_gap = 0.001 * std::fabs(stp - stx);
            if (std::fabs(stpf - stx) < minimum_gap)
                stpf = stx + (stp > stx ? minimum_gap : -minimum_gap);
            brackt_ = true;
        } else if (dp * (stx - stp) < 0.0) {
            // Case 2: slopes of opposite sign; the minimum is bracketed.
            info_ = 2;
            const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
            const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
            double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
            if (stp > stx)
                gamma = -gamma;
            const double p = (gamma - dp) + theta;
            const double q = ((gamma - dp) + gamma) + dx;
            const double r = p / q;
            const double stpc = stp + r * (stx - stp);
            const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
            stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
            brackt_ = true;
        } else if (std::fabs(dp) < std::fabs(dx)) {
            // Case 3: the slope decreases in magnitude.
            info_ = 3;
            bound = true;
            const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
            const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
            double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
            if (stp > stx)
                gamma = -gamma;
            const double p = (gamma - dp) + theta;
            const double q = (gamma + (dx - dp)) + gamma;
            const double r = p / q;
            double stpc = 0.0;
            if (r < 0.0 && gamma != 0.0)
                stpc = stp + r * (stx - stp);
            else if (stp > stx)
                stpc = stpmax;
            else
                stpc = stpmin;
            const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
            if (brackt_)
                stpf = std::fabs(stp - stpc) < std::fabs(stp - stpq) ? stpc : stpq;
            else
                stpf = std::fabs(stp - stpc) > std::fabs(stp - stpq) ? stpc : stpq;
        } else {
            // Case 4: the slope does not decrease in magnitude.
            info_ = 4;
            if (brackt_) {
                const double theta = 3.0 * (fp - fy) / (sty_ - stp) + dy + dp;
                const double s = std::max({std::fabs(theta), std::fabs(dy), std::fabs(dp)});
                double gamma = s * std::sqrt((theta / s) * (theta / s) - (dy / s) * (dp / s));
                if (stp > sty_)
                    gamma = -gamma;
                const double p = (gamma - dp) + theta;
                const double q = ((gamma - dp) + gamma) + dy;
                const double r = p / q;
                stpf = stp + r * (sty_ - stp);
            } else if (stp > stx) {
                stpf = stpmax;
            } else {
                stpf = stpmin;
            }
        }

        if (fp > fx) {
            sty_ = stp;
            fy = fp;
            dy = dp;
        } else {
            if ((stx - stp) * dp < 0.0) {
                sty_ = stx_;
                fy = fx;
                dy = dx;
            }
            stx_ = stp;
            fx = fp;
            dx = dp;
        }

        stpf = std::min(stpmax, stpf);
        stpf = std::max(stpmin, stpf);
        stp = stpf;
        if (brackt_ && bound) {
            if (sty_ > stx_)
                stp = std::min(stx_ + 0.66 * (sty_ - stx_), stp);
            else
                stp = std::max(stx_ + 0.66 * (sty_ - stx_), stp);
        }
    }

    const parameters& params_;
    const vector_loops& loops_;
    double stx_ = 0.0, fx_x_ = 0.0, dx_ = 0.0;
    double sty_ = 0.0, fy_ = 0.0, dy_ = 0.0;
    bool brackt_ = false, stage1_ = true;
    double width_ = 0.0, width1_ = 0.0;
    double finit_ = 0.0, dginit_ = 0.0, dgtest_ = 0.0;
    double stmin_ = 0.0, stmax_ = 0.0;
    int nfev_ = 0;
    int info_ = 0;
};

} // namespace lbfgs_detail

parameters::parameters(int kind)
{
    switch (kind) {
    case 0: m = 0; break;
    case 1:
        m = 0;
        conjugate = true;
        break;
    case 2:
        m = 7;
        conjugate = true;
        diagonal = true;
        break;
    case 4:
        m = 7;
        diagonal = true;
        break;
    default: m = 7; break;
    }
}

result minimizer::minimize(std::vector<double>& x, objective_function objective, iteration_callback callback)
{
    const long n = static_cast<long>(x.size());
    if (params_.m > n)
        params_.m = static_cast<int32_t>(n);
    result outcome(params_);
    if (n == 0) {
        outcome.set_status(status_empty);
        return outcome;
    }
    const parameters& p = params_;
    const long m = std::max<long>(p.m, 0);
    const bool diagonal = p.diagonal;
    const bool conjugate = p.conjugate;
    const lbfgs_detail::vector_loops loops{n, p.parallel};
    const size_t size = static_cast<size_t>(n);

    // Every work vector is allocated here, once per run.
    std::vector<double> d(size), g(size), xp(size), gp(size), best_x(size), best_g(size);
    std::vector<double> s_history(size * static_cast<size_t>(m)), y_history(size * static_cast<size_t>(m));
    std::vector<double> rho(static_cast<size_t>(m)), alpha(static_cast<size_t>(m));
    std::vector<double> diag, sigma, previous_unmixed, previous_mixed;
    if (diagonal) {
        diag.assign(size, 1.0);
        sigma.assign(size, 1.0);
    }
    if (conjugate) {
        previous_unmixed.assign(size, 0.0);
        previous_mixed.assign(size, 0.0);
    }

    auto evaluate = [&]() {
        const double value = objective(x, g);
        if (g.size() != size)
            g.resize(size, 0.0);
        return value;
    };

    double fx = evaluate();
    outcome.fx = fx;
    double gnorm = loops.norm(g.data());
    double xnorm = loops.norm(x.data());
    // A start at a minimum is a success, not a line-search failure on the zero direction.
    if (gnorm / std::max(xnorm, 1.0) <= p.epsilon) {
        outcome.set_status(status_converged_relative);
        return outcome;
    }
    if (gnorm < p.epsilon_abs) {
        outcome.set_status(status_converged_absolute);
        return outcome;
    }
    if (p.max_iterations == 0) {
        outcome.set_status(status_max_iterations);
        return outcome;
    }

    long stored = 0;  // correction pairs in the ring
    long newest = -1; // slot of the newest pair
    double gamma = 0.0;
    lbfgs_detail::more_thuente line_search(p, loops);
    int32_t k = 0;

    // Gilbert-Lemarechal diagonal update from the newest pair; an element that would not stay
    // positive and finite keeps its value, so the scaling stays positive definite.
    auto update_diagonal = [&](const double* s, const double* y, double ys) {
        double ydy = 0.0, sds = 0.0;
        for (long i = 0; i < n; ++i) {
            ydy += diag[i] * y[i] * y[i];
            sds += s[i] * s[i] / diag[i];
        }
        for (long i = 0; i < n; ++i) {
            const double updated =
                1.0 / (ydy / (diag[i] * ys) + y[i] * y[i] / ys - s[i] * s[i] * ydy / (ys * sds * diag[i] * diag[i]));
            if (std::isfinite(updated) && updated > 0.0)
                diag[i] = updated;
        }
    };

    for (;;) {
        bool new_pair = false;
        if (k > 0 && m > 0) {
            // The candidate pair goes to scratch first (d and best_g are rewritten below): only a pair
            // with positive curvature keeps the update positive definite; another one is dropped and
            // the older pairs stay in use.
            double* s = d.data();
            double* y = best_g.data();
            loops.difference(x.data(), xp.data(), s);
            loops.difference(g.data(), gp.data(), y);
            const double ys = loops.dot(y, s);
            const double yy = loops.dot(y, y);
            if (ys > 0.0 && yy > 0.0 && std::isfinite(ys) && std::isfinite(yy)) {
                const long slot = (newest + 1) % m;
                loops.copy(s, &s_history[static_cast<size_t>(slot * n)]);
                loops.copy(y, &y_history[static_cast<size_t>(slot * n)]);
                rho[static_cast<size_t>(slot)] = 1.0 / ys;
                newest = slot;
                stored = std::min(stored + 1, m);
                new_pair = true;
            }
        }

        loops.negate(g.data(), d.data());
        auto pair_slot = [&](long age) { return ((newest - age) % m + m) % m; };
        for (long age = 0; age < stored; ++age) {
            const long slot = pair_slot(age);
            const double* s = &s_history[static_cast<size_t>(slot * n)];
            const double* y = &y_history[static_cast<size_t>(slot * n)];
            const double a = rho[static_cast<size_t>(slot)] * loops.dot(s, d.data());
            alpha[static_cast<size_t>(slot)] = a;
            loops.axpy(-a, y, d.data());
        }

        const double* newest_s = stored > 0 ? &s_history[static_cast<size_t>(newest * n)] : nullptr;
        const double* newest_y = stored > 0 ? &y_history[static_cast<size_t>(newest * n)] : nullptr;
        double initial_slope = 0.0;
        bool slope_given = false;
        if (!conjugate) {
            if (stored > 0) {
                if (diagonal) {
                    if (new_pair)
                        update_diagonal(newest_s, newest_y, loops.dot(newest_y, newest_s));
                    loops.multiply(diag.data(), d.data());
                } else {
                    gamma = loops.dot(newest_s, newest_y) / loops.dot(newest_y, newest_y);
                    loops.scale(d.data(), gamma);
                }
            }
        } else {
            if (stored > 0) {
                if (diagonal) {
                    if (new_pair)
                        update_diagonal(newest_s, newest_y, loops.dot(newest_y, newest_s));
                    for (long i = 0; i < n; ++i)
                        sigma[i] = std::sqrt(diag[i]);
                    loops.multiply(sigma.data(), d.data());
                } else {
                    gamma = loops.dot(newest_s, newest_y) / loops.dot(newest_y, newest_y);
                    if (gamma != 1.0) {
                        gamma = std::sqrt(gamma);
                        loops.scale(d.data(), gamma);
                    }
                }
            }
            // Conjugate mixing: the point of least length on the segment from the previous mixed
            // direction to the new one.
            if (k == 0) {
                loops.copy(d.data(), previous_unmixed.data());
                loops.copy(d.data(), previous_mixed.data());
            } else {
                const double a = loops.dot(d.data(), d.data());
                const double b = loops.dot(d.data(), previous_unmixed.data());
                loops.copy(d.data(), previous_unmixed.data());
                const double lambda = a / std::fabs(a - b);
                if (lambda != 1.0)
                    loops.scale(previous_mixed.data(), lambda);
                double* e = xp.data(); // scratch: xp is rewritten below
                loops.difference(d.data(), previous_mixed.data(), e);
                double beta = -loops.dot(e, previous_mixed.data()) / loops.dot(e, e);
                if (std::isnan(beta))
                    beta = 0.0;
                beta = std::clamp(beta, 0.0, 1.0);
                for (long i = 0; i < n; ++i)
                    d[i] = beta * e[i] + previous_mixed[i];
                loops.copy(d.data(), previous_mixed.data());
            }
            initial_slope = -loops.dot(d.data(), d.data());
            slope_given = true;
            if (stored > 0) {
                if (diagonal)
                    loops.multiply(sigma.data(), d.data());
                else if (gamma != 1.0)
                    loops.scale(d.data(), gamma);
            }
        }

        for (long age = stored - 1; age >= 0; --age) {
            const long slot = pair_slot(age);
            const double* s = &s_history[static_cast<size_t>(slot * n)];
            const double* y = &y_history[static_cast<size_t>(slot * n)];
            const double beta = rho[static_cast<size_t>(slot)] * loops.dot(y, d.data());
            loops.axpy(alpha[static_cast<size_t>(slot)] - beta, s, d.data());
        }

        loops.copy(x.data(), xp.data());
        loops.copy(g.data(), gp.data());
        const double start_fx = fx;
        if (!slope_given)
            initial_slope = loops.dot(g.data(), d.data());

        double step = (k == 0 || (m > 0 && stored == 0)) ? 1.0 / gnorm : 1.0;
        double best_fx = start_fx;
        bool best_is_trial = false;
        int ls_status = line_search.start(step, fx, initial_slope, xp.data(), d.data(), x.data());
        while (ls_status == -1) {
            fx = evaluate();
            if (fx < best_fx) {
                best_fx = fx;
                best_is_trial = true;
                loops.copy(x.data(), best_x.data());
                loops.copy(g.data(), best_g.data());
            }
            ls_status = line_search.after_evaluation(step, fx, loops.dot(g.data(), d.data()), conjugate, xp.data(),
                                                     d.data(), x.data());
        }
        if (ls_status != 1) {
            // A failed search leaves the best point it saw, never a worse trial.
            if (best_is_trial) {
                loops.copy(best_x.data(), x.data());
                loops.copy(best_g.data(), g.data());
                fx = best_fx;
            } else {
                loops.copy(xp.data(), x.data());
                loops.copy(gp.data(), g.data());
                fx = start_fx;
            }
        }

        ++k;
        gnorm = loops.norm(g.data());
        xnorm = loops.norm(x.data());
        bool keep_going = true;
        if (callback)
            keep_going = callback(IterationInfo{k, x, fx, g, gnorm});
        outcome.iterations = k;
        outcome.fx = fx;

        if (!keep_going) {
            outcome.set_status(status_stopped);
            break;
        }
        if (ls_status != 1) {
            outcome.set_status(status_line_search_failed);
            break;
        }
        if (gnorm / std::max(xnorm, 1.0) <= p.epsilon) {
            outcome.set_status(status_converged_relative);
            break;
        }
        if (gnorm < p.epsilon_abs) {
            outcome.set_status(status_converged_absolute);
            break;
        }
        if (step < p.min_step || step > p.max_step) {
            outcome.set_status(status_step_out_of_range);
            break;
        }
        if (static_cast<uint32_t>(k) >= p.max_iterations) {
            outcome.set_status(status_max_iterations);
            break;
        }
    }
    return outcome;
}

} // namespace LBFGS
