// kelvaro._kelvaro: the Python module's bridge to libkelvaro's C interface.
// It holds a sensor and a fit as Python objects and converts whole numpy
// arrays with the interpreter's lock released; the Python side
// (kelvaro/__init__.py) broadcasts, names the arguments as kelvaro-cli's
// options and chooses between NaN and ValueError.
#include "kelvaro/kelvaro.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

using TArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A refusal as the Python exception that fits it, with kelvaro-cli's words.
void Check(kelvaro_status status, const kelvaro_message &message) {
    switch (status) {
    case KELVARO_OK:
        return;
    case KELVARO_NO_MEMORY:
        throw std::bad_alloc();
    case KELVARO_INTERNAL:
        throw std::runtime_error(message.text);
    default:
        throw py::value_error(message.text);
    }
}

class TSensor {
public:
    TSensor(double r0, int curve, std::array<double, 3> coefficients, double lead, int unit,
            bool window) {
        kelvaro_message message;
        kelvaro_sensor *made = nullptr;
        Check(kelvaro_sensor_new(r0, static_cast<kelvaro_curve>(curve), coefficients.data(), lead,
                                 static_cast<kelvaro_unit>(unit),
                                 window ? unsigned{KELVARO_WINDOW} : 0U, &made, &message),
              message);
        sensor_.reset(made);
    }

    // The conversion of every value (NaN outside the range) and how many
    // were outside, on `threads` threads (0: the library's choice).
    std::tuple<TArray, std::size_t> Convert(bool toOhm, const TArray &in, unsigned threads) const {
        TArray out(in.size());
        const double *from = in.data();
        double *to = out.mutable_data();
        const auto n = static_cast<std::size_t>(in.size());
        std::size_t refused = 0;
        {
            const py::gil_scoped_release unlocked;
            (toOhm ? kelvaro_t2r_array_threads : kelvaro_r2t_array_threads)(sensor_.get(), from, to,
                                                                            n, &refused, threads);
        }
        return {out, refused};
    }

    double Value(bool toOhm, double x) const {
        kelvaro_message message;
        double result = 0;
        Check((toOhm ? kelvaro_t2r : kelvaro_r2t)(sensor_.get(), x, &result, &message), message);
        return result;
    }

    std::tuple<std::uint64_t, std::uint16_t> Extended(bool toOhm, double x) const {
        kelvaro_message message;
        kelvaro_extended result{};
        Check((toOhm ? kelvaro_t2r_extended : kelvaro_r2t_extended)(sensor_.get(), x, &result,
                                                                    &message),
              message);
        return {result.significand, result.sign_exponent};
    }

    std::string Text(bool toOhm, double x, int digits) const {
        kelvaro_message message;
        char text[128];
        Check((toOhm ? kelvaro_t2r_text : kelvaro_r2t_text)(sensor_.get(), x, digits, text,
                                                            sizeof text, &message),
              message);
        return text;
    }

    std::array<double, 4> Coefficients() const {
        std::array<double, 4> k{};
        kelvaro_sensor_coefficients(sensor_.get(), &k[0], &k[1], &k[2], &k[3]);
        return k;
    }

    const kelvaro_sensor *Get() const noexcept { return sensor_.get(); }

private:
    struct TFree {
        void operator()(kelvaro_sensor *sensor) const noexcept { kelvaro_sensor_free(sensor); }
    };
    std::unique_ptr<kelvaro_sensor, TFree> sensor_;
};

// Tolerance in °C and (with a sensor) in ohms, and the validity bits, of
// class cls at every temperature; NaN outside the conversion's range.
std::tuple<TArray, TArray, py::array_t<unsigned>> Tolerance(int cls, const TArray &t,
                                                            const TSensor *sensor) {
    const auto n = t.size();
    TArray celsius(n);
    TArray ohms(n);
    py::array_t<unsigned> validity(n);
    const double *at = t.data();
    double *c = celsius.mutable_data();
    double *o = ohms.mutable_data();
    unsigned *v = validity.mutable_data();
    const kelvaro_sensor *curve = sensor == nullptr ? nullptr : sensor->Get();
    if (kelvaro_class_name(static_cast<kelvaro_class>(cls)) == nullptr) {
        throw py::value_error("no such class: give AA, A, B or C");
    }
    {
        const py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < n; ++i) {
            o[i] = std::numeric_limits<double>::quiet_NaN();
            v[i] = 0;
            kelvaro_tolerance(static_cast<kelvaro_class>(cls), at[i], curve, &c[i], &o[i], &v[i]);
        }
    }
    return {celsius, ohms, validity};
}

class TFitResult {
public:
    TFitResult(const TArray &points, int unit, double lead, int type, int element) {
        if (points.ndim() != 2 || points.shape(1) != 4) {
            throw py::value_error("points: an array of n rows t, r, u_t, u_r");
        }
        std::vector<kelvaro_point> given(static_cast<std::size_t>(points.shape(0)));
        const double *p = points.data();
        for (std::size_t i = 0; i < given.size(); ++i) {
            given[i] = {p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]};
        }
        kelvaro_message message;
        kelvaro_fit *made = nullptr;
        Check(kelvaro_fit_new(given.data(), given.size(), static_cast<kelvaro_unit>(unit), lead,
                              type, static_cast<kelvaro_element>(element), &made, &message),
              message);
        fit_.reset(made);
    }

    std::array<double, 4> Coefficients() const {
        std::array<double, 4> k{};
        kelvaro_fit_coefficients(fit_.get(), k.data(), nullptr);
        return k;
    }
    bool CFitted() const {
        int fitted = 0;
        kelvaro_fit_coefficients(fit_.get(), nullptr, &fitted);
        return fitted != 0;
    }
    py::object Covariance() const {
        TArray covariance({4, 4});
        if (kelvaro_fit_covariance(fit_.get(), covariance.mutable_data()) == 0) {
            return py::none();
        }
        return covariance;
    }
    std::tuple<TArray, TArray> Residuals() const {
        const auto n =
            static_cast<py::ssize_t>(kelvaro_fit_residuals(fit_.get(), nullptr, nullptr));
        TArray ohms(n);
        TArray celsius(n);
        kelvaro_fit_residuals(fit_.get(), ohms.mutable_data(), celsius.mutable_data());
        return {ohms, celsius};
    }
    std::tuple<int, double, bool> Statistics() const {
        int dof = 0;
        double k = 0;
        int stated = 0;
        kelvaro_fit_statistics(fit_.get(), &dof, &k, &stated);
        return {dof, k, stated != 0};
    }
    TArray Uncertainty(const TArray &t) const {
        TArray u(t.size());
        for (py::ssize_t i = 0; i < t.size(); ++i) {
            u.mutable_data()[i] = kelvaro_fit_uncertainty(fit_.get(), t.data()[i]);
        }
        return u;
    }
    // The best class met (None), the nominal R0, and per class (AA to C)
    // its verdict, where, point, at, deviation, u and tolerance; no
    // classes where the fitted R0 is no nominal one's.
    py::tuple Conformity() const {
        int best = -1;
        int nominal = 0;
        kelvaro_class_verdict verdicts[4];
        const bool judged = kelvaro_fit_conformity(fit_.get(), &best, &nominal, verdicts) != 0;
        py::list classes;
        for (int i = 0; judged && i < 4; ++i) {
            const kelvaro_class_verdict &v = verdicts[i];
            classes.append(py::make_tuple(kelvaro_class_name(static_cast<kelvaro_class>(i)),
                                          static_cast<int>(v.verdict), static_cast<int>(v.where),
                                          v.point, v.at, v.deviation, v.u, v.tolerance));
        }
        const py::object bestName =
            best < 0 ? py::object(py::none())
                     : py::object(py::str(kelvaro_class_name(static_cast<kelvaro_class>(best))));
        return py::make_tuple(bestName, nominal, classes);
    }
    std::string Text(bool csv) const {
        std::size_t needed = 0;
        kelvaro_fit_text(fit_.get(), csv ? 1 : 0, nullptr, 0, &needed);
        std::string text(needed, '\0');
        kelvaro_fit_text(fit_.get(), csv ? 1 : 0, text.data(), text.size(), nullptr);
        text.pop_back();
        return text;
    }

private:
    struct TFree {
        void operator()(kelvaro_fit *fit) const noexcept { kelvaro_fit_free(fit); }
    };
    std::unique_ptr<kelvaro_fit, TFree> fit_;
};

} // namespace

PYBIND11_MODULE(_kelvaro, m) {
    m.doc() = "libkelvaro's C interface for the kelvaro package; use kelvaro, not this module.";
    m.def("version", [] { return std::string(kelvaro_version()); });
    py::class_<TSensor>(m, "Sensor")
        .def(py::init<double, int, std::array<double, 3>, double, int, bool>())
        .def("convert", &TSensor::Convert)
        .def("value", &TSensor::Value)
        .def("extended", &TSensor::Extended)
        .def("text", &TSensor::Text)
        .def("coefficients", &TSensor::Coefficients);
    m.def("tolerance", &Tolerance, py::arg("cls"), py::arg("t"), py::arg("sensor").none(true));
    py::class_<TFitResult>(m, "FitResult")
        .def(py::init<const TArray &, int, double, int, int>())
        .def("coefficients", &TFitResult::Coefficients)
        .def("c_fitted", &TFitResult::CFitted)
        .def("covariance", &TFitResult::Covariance)
        .def("residuals", &TFitResult::Residuals)
        .def("statistics", &TFitResult::Statistics)
        .def("uncertainty", &TFitResult::Uncertainty)
        .def("conformity", &TFitResult::Conformity)
        .def("text", &TFitResult::Text);
}
