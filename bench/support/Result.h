#pragma once
// One machine-readable line per measured path, beside a bench's own output; scripts/bench.sh
// gathers them into its table:
//   RESULT bench=B path=P program=.. baseline=.. ratio_cold=.. ratio_median=.. memory=.. goal=.. met=..
// No value holds a blank; "-" stands where a field does not apply. Header-only, so a bench that
// links nothing else can use it.
#include <cstdio>
#include <string>

namespace BenchResult {

inline std::string num(const char* format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
inline std::string ms(double v) {
    return num("%.1fms", v);
}
inline std::string mb(double bytes) {
    return num("%.1fMB", bytes / (1024.0 * 1024.0));
}
inline std::string ratio(double v) {
    return num("%.2fx", v);
}

struct Line {
    std::string bench, path;
    std::string program = "-", baseline = "-", ratioCold = "-", ratioMedian = "-", memory = "-", goal = "-",
                met = "-";

    void print() const {
        std::printf("RESULT bench=%s path=%s program=%s baseline=%s ratio_cold=%s ratio_median=%s memory=%s "
                    "goal=%s met=%s\n",
                    bench.c_str(), path.c_str(), program.c_str(), baseline.c_str(), ratioCold.c_str(),
                    ratioMedian.c_str(), memory.c_str(), goal.c_str(), met.c_str());
        std::fflush(stdout);
    }
};

// "yes" or "no" for the median against the goal; a cold run past the goal while the median meets
// it is said too.
inline std::string judged(bool medianMet, bool coldMet) {
    return medianMet ? (coldMet ? "yes" : "yes,cold-no") : "no";
}

// A time against its baseline where lower is better: program and baseline as medians, the two
// ratios, and the goal (at most `atMost` times the baseline; 0 for none).
inline Line timed(const std::string& bench, const std::string& path, double programMs, double baselineMs,
                  double ratioCold, double ratioMedian, double atMost) {
    Line l{bench, path};
    l.program = ms(programMs);
    l.baseline = ms(baselineMs);
    l.ratioCold = ratio(ratioCold);
    l.ratioMedian = ratio(ratioMedian);
    if (atMost > 0) {
        l.goal = num("<=%.2gx", atMost);
        l.met = judged(ratioMedian <= atMost, ratioCold <= atMost);
    }
    return l;
}

} // namespace BenchResult
