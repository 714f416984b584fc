// encrypt_us: one login-password encryption, key restore and parse included (median of many runs).
#include "base/crypto/KZExtensionEncryption.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    std::vector<double> runs;
    // 301 runs is an odd count, so index runs.size() / 2 = 150 is the exact middle.
    for (int run = 0; run < 301; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto out = vexlo::KZExtension::encryption(QStringLiteral("abc12345"));
        const auto end = std::chrono::steady_clock::now();
        // A failed encryption ends the benchmark with status 1 instead of timing a failure path.
        if (!out) {
            std::fprintf(stderr, "bench_encryption: encryption failed\n");
            return 1;
        }
        runs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    // nth_element orders only enough of the vector to put the median at index 150, without a full
    // sort.
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    std::printf("encrypt_us %.1f us\n", runs[runs.size() / 2]);
    return 0;
}
