// Fits R0, A, B and C to calibration points "T R [u_T u_R]" a line on
// standard input and writes the result as `kelvaro-cli fit` does, then the
// tolerance class met.
//   printf '0 100\n100 138.5055\n200 175.856\n' | ./fit
// Build: cmake -S . -B build && cmake --build build (find_package(Kelvaro)).
#include <kelvaro/kelvaro.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

int main() {
    std::vector<kelvaro_point> points;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream fields(line);
        kelvaro_point point{};
        if (fields >> point.t >> point.r) {
            fields >> point.u_t >> point.u_r;
            points.push_back(point);
        }
    }
    kelvaro_fit *made = nullptr;
    kelvaro_message message;
    if (kelvaro_fit_new(points.data(), points.size(), KELVARO_CELSIUS, 0, 0, KELVARO_WIRE_WOUND,
                        &made, &message) != KELVARO_OK) {
        std::cerr << "fit: " << message.text << '\n';
        return 1;
    }
    const std::unique_ptr<kelvaro_fit, void (*)(kelvaro_fit *)> fit(made, kelvaro_fit_free);
    std::size_t needed = 0;
    kelvaro_fit_text(fit.get(), 0, nullptr, 0, &needed);
    std::string text(needed, '\0');
    kelvaro_fit_text(fit.get(), 0, text.data(), text.size(), nullptr);
    text.pop_back(); // the NUL
    std::cout << text;
    return 0;
}
