// The yardstick for kelvaro-cli's table: the plainest program that writes
// the same table, the equation in double precision and printf("%.2f"),
// -200 to 850 °C in steps of 0.001 °C (1,050,001 rows) as CSV.
#include <cstdio>

int main() {
    constexpr double kA = 3.9083e-3;
    constexpr double kB = -5.775e-7;
    constexpr double kC = -4.183e-12;
    constexpr double kR0 = 100.0;
    std::printf("T_C,R_ohm\n");
    for (long i = 0; i <= 1050000; ++i) {
        const double t = -200.0 + static_cast<double>(i) * 0.001;
        double p = 1.0 + kA * t + kB * t * t;
        if (t < 0.0) {
            p += kC * (t - 100.0) * t * t * t;
        }
        std::printf("%.2f,%.2f\n", t, kR0 * p);
    }
    return 0;
}
