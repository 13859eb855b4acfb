/* libkelvaro: Kelvaro's arithmetic for C, C++ and other languages. A
 * platinum resistance thermometer's resistance at a temperature and its
 * temperature at a resistance (the Callendar-Van Dusen equation with IEC
 * 60751's coefficients or a certificate's), the IEC 60751 tolerance classes,
 * and a curve fitted to calibration points with its uncertainty and
 * tolerance class: the same numbers, digits and words as kelvaro-cli.
 *
 * Values cross this interface as doubles. kelvaro_t2r, kelvaro_r2t and
 * their _array forms return the correctly rounded value: the double
 * nearest the exact value of the equation (or of its exact inverse) at the
 * double given, ties to even, where the sensor's numbers are the decimals
 * given (R0, the leads and the coefficients as their shortest decimal
 * texts; IEC 60751's A, B and C; 5/9 and 273.15 for °F and K) and the
 * double given is taken as the binary value it is. An exact 0 is +0.0
 * (r2t of R0 plus the leads in °C). This holds for every sensor, unit and
 * lead kelvaro_sensor_new accepts, except a KELVARO_WINDOW sensor, whose
 * doubles are the window's (resistances rounded to hundredths, its own
 * temperature formula). The results are the same on every processor.
 * The _extended functions hand out kelvaro-cli's first approximation of
 * the value, computed in the x87's 80-bit extended format (on every
 * processor) with R0 held as a double; rounded to double it may miss the
 * correctly rounded value, near 0 °C by many units of its last place.
 * The _text functions write the result as kelvaro-cli writes it: the
 * exact value of the equation, rounded half away from zero to the decimals
 * asked for, every digit decided (or the window's text). A double given to
 * them stands for its shortest decimal text, the text that reads back as
 * that double ("%.17g" may print more digits, Python's repr prints these):
 * kelvaro_t2r_text(sensor, 25.1, ...) writes what `kelvaro-cli t2r 25.1`
 * writes.
 *
 * Every function that can fail returns a kelvaro_status and, where the
 * caller passes a kelvaro_message (which may be NULL), the reason for the
 * refusal: kelvaro-cli's, with each parameter named as it is named here.
 * No function throws, aborts or prints; none keeps state between calls, so
 * any number of threads may call at once, and may share a sensor or a fit
 * (they are not changed after they are made). The floating-point state a
 * call needs (rounding to nearest, every exception masked, no flush of
 * subnormals to zero, and the x87's 64-bit precision) is set for the call
 * where the caller's differs, and the caller's state
 * given back as it was, its exception flags included: a caller that
 * traps invalid operations (feenableexcept) gets no trap from a NaN it
 * passes.
 *
 * Link with -lkelvaro (pkg-config kelvaro; CMake: find_package(Kelvaro 1.0
 * CONFIG), target Kelvaro::kelvaro). See kelvaro(3) for examples. */
#ifndef KELVARO_KELVARO_H
#define KELVARO_KELVARO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KELVARO_API __attribute__((visibility("default")))
#else
#define KELVARO_API
#endif

typedef enum kelvaro_status {
    KELVARO_OK = 0,
    KELVARO_OUT_OF_RANGE = 1,     /* a value outside the conversion's range */
    KELVARO_BAD_ARGUMENT = 2,     /* a sensor's or a call's argument refused */
    KELVARO_NO_FIT = 3,           /* the points determine no curve */
    KELVARO_UNDECIDABLE = 4,      /* a last digit no precision decides */
    KELVARO_BUFFER_TOO_SMALL = 5, /* the text did not fit; nothing written */
    KELVARO_NO_MEMORY = 6,
    KELVARO_INTERNAL = 7 /* a failure of the library itself */
} kelvaro_status;

/* The words of a refusal, UTF-8 and NUL-terminated ("" after success). */
typedef struct kelvaro_message {
    char text[512];
} kelvaro_message;

/* The enumerations a caller passes end in a value that keeps them as wide
 * as an int in C and C++ alike, so that any int a caller passes is one of
 * their values and is refused where it names none. */
typedef enum kelvaro_unit {
    KELVARO_CELSIUS = 0,
    KELVARO_FAHRENHEIT = 1,
    KELVARO_KELVIN = 2,
    KELVARO_UNIT_MAX_ENUM = 0x7FFFFFFF
} kelvaro_unit;

/* The equation's coefficients: IEC 60751's, a certificate's A, B and C
 * (kelvaro-cli's --coef), or alpha, delta and beta (--cvd). */
typedef enum kelvaro_curve {
    KELVARO_IEC60751 = 0,
    KELVARO_COEF = 1,
    KELVARO_CVD = 2,
    KELVARO_CURVE_MAX_ENUM = 0x7FFFFFFF
} kelvaro_curve;

/* Flags of a sensor. */
enum {
    /* The window's results (kelvaro-cli's --window): resistances rounded to
     * hundredths, the window's temperature formula, texts of 5 significant
     * digits. Only with IEC 60751, no leads. */
    KELVARO_WINDOW = 1
};

/* The library's version, "1.0.0". */
KELVARO_API const char *kelvaro_version(void);

/* A sensor: its curve, leads and unit, made once and used for any number
 * of conversions. */
typedef struct kelvaro_sensor kelvaro_sensor;

/* Makes a sensor of nominal resistance r0 (ohms, above 0 and at most
 * 2147483647), with coefficients[3] for KELVARO_COEF and KELVARO_CVD (NULL
 * for IEC 60751), lead the resistance of a 2-wire connection's leads (0 to
 * 1e9 ohms: added to the resistances computed, taken off those read), and
 * the unit of the temperatures read and written. A curve that does not rise
 * over -200.1 to 850.1 °C is refused.
 *   kelvaro_sensor_new(100, KELVARO_IEC60751, NULL, 0, KELVARO_CELSIUS, 0, &s, &m)
 *   r0 = -5: KELVARO_BAD_ARGUMENT, "r0 must be above 0, got -5"
 * Refusals name the parameters (r0, coefficients, lead, unit) as they are
 * called here, never kelvaro-cli's options. */
KELVARO_API kelvaro_status kelvaro_sensor_new(double r0, kelvaro_curve curve,
                                              const double *coefficients, double lead,
                                              kelvaro_unit unit, unsigned flags,
                                              kelvaro_sensor **sensor, kelvaro_message *message);
/* Frees a sensor; NULL is ignored. */
KELVARO_API void kelvaro_sensor_free(kelvaro_sensor *sensor);
/* The curve's A, B and C and its R0, as the sensor computes with them
 * (rounded to double). */
KELVARO_API void kelvaro_sensor_coefficients(const kelvaro_sensor *sensor, double *r0, double *a,
                                             double *b, double *c);

/* The resistance (ohms, leads included) at temperature t in the sensor's
 * unit, -200.1 °C up to below 850.1 °C. Outside: KELVARO_OUT_OF_RANGE, *r
 * NaN, and the message "outside the range from −200.1 to below 850.1 °C".
 *   kelvaro_t2r(pt100, 25, &r, NULL): r == 109.73465625 (exactly) */
KELVARO_API kelvaro_status kelvaro_t2r(const kelvaro_sensor *sensor, double t, double *r,
                                       kelvaro_message *message);
/* The temperature in the sensor's unit at resistance r (ohms, leads
 * included): the exact inverse of the equation. Accepts the resistances of
 * -200.1 to 850.1 °C, limits included (18.5 to 390.5 ohms for Pt100).
 *   kelvaro_r2t(pt100, 138.5055, &t, NULL): t == 100.00000000000003 (the
 *   double 138.5055 lies 1.2e-14 ohms above the decimal)
 *   kelvaro_r2t(pt100, 100, &t, NULL): t == +0.0 */
KELVARO_API kelvaro_status kelvaro_r2t(const kelvaro_sensor *sensor, double r, double *t,
                                       kelvaro_message *message);

/* The same over n values: out[i] for in[i], NaN where in[i] lies outside
 * the range. *refused (may be NULL) counts those. in and out may be the
 * same array. Arrays of 16384 values or more are converted on two threads
 * (the calling one and one more); kelvaro_*_array_threads choose. */
KELVARO_API kelvaro_status kelvaro_t2r_array(const kelvaro_sensor *sensor, const double *t,
                                             double *r, size_t n, size_t *refused);
KELVARO_API kelvaro_status kelvaro_r2t_array(const kelvaro_sensor *sensor, const double *r,
                                             double *t, size_t n, size_t *refused);

/* The same on `threads` threads, the calling one among them: 1 converts
 * on the calling thread alone and starts none, 0 is the choice of the
 * functions above. A thread gets at least 1024 values (fewer threads for
 * a shorter array), and at most 256 run; where one cannot be started the
 * calling thread converts its part. The results are the same on any
 * number of threads.
 *   kelvaro_t2r_array_threads(pt100, t, r, n, NULL, 1): no thread started
 * Since version 1.1 (node KELVARO_1.1). */
KELVARO_API kelvaro_status kelvaro_t2r_array_threads(const kelvaro_sensor *sensor, const double *t,
                                                     double *r, size_t n, size_t *refused,
                                                     unsigned threads);
KELVARO_API kelvaro_status kelvaro_r2t_array_threads(const kelvaro_sensor *sensor, const double *r,
                                                     double *t, size_t n, size_t *refused,
                                                     unsigned threads);

/* An x87 extended value's bits: the 64-bit significand (its integer bit
 * explicit) and the sign with the 15-bit biased exponent. */
typedef struct kelvaro_extended {
    uint64_t significand;
    uint16_t sign_exponent;
} kelvaro_extended;

/* kelvaro_t2r and kelvaro_r2t's result before its rounding to double. */
KELVARO_API kelvaro_status kelvaro_t2r_extended(const kelvaro_sensor *sensor, double t,
                                                kelvaro_extended *r, kelvaro_message *message);
KELVARO_API kelvaro_status kelvaro_r2t_extended(const kelvaro_sensor *sensor, double r,
                                                kelvaro_extended *t, kelvaro_message *message);

/* The result as kelvaro-cli t2r and r2t write it for the value's shortest
 * decimal text, with `digits` decimals (0 to 18; ignored by a
 * KELVARO_WINDOW sensor, whose texts are the window's), '.' as the decimal
 * separator, into text (size bytes, NUL included).
 *   kelvaro_t2r_text(pt1000, 20, 2, buf, sizeof buf, NULL): "1077.94"
 *   the same with KELVARO_WINDOW: "1077.93"
 *   kelvaro_r2t_text(pt100, 18.52, 4, ...): "-200.0002" */
KELVARO_API kelvaro_status kelvaro_t2r_text(const kelvaro_sensor *sensor, double t, int digits,
                                            char *text, size_t size, kelvaro_message *message);
KELVARO_API kelvaro_status kelvaro_r2t_text(const kelvaro_sensor *sensor, double r, int digits,
                                            char *text, size_t size, kelvaro_message *message);

/* The same, telling the size the text takes, as snprintf does: *needed
 * (may be NULL) is set to it, NUL included, whenever the text was made:
 * with KELVARO_OK, and with KELVARO_BUFFER_TOO_SMALL where size is smaller
 * (nothing written then). text may be NULL with size 0 to ask for the size.
 *   kelvaro_t2r_format(pt100, 25, 2, NULL, 0, &needed, NULL):
 *   KELVARO_BUFFER_TOO_SMALL, needed == 7 (for "109.73")
 * Since version 1.1 (node KELVARO_1.1). */
KELVARO_API kelvaro_status kelvaro_t2r_format(const kelvaro_sensor *sensor, double t, int digits,
                                              char *text, size_t size, size_t *needed,
                                              kelvaro_message *message);
KELVARO_API kelvaro_status kelvaro_r2t_format(const kelvaro_sensor *sensor, double r, int digits,
                                              char *text, size_t size, size_t *needed,
                                              kelvaro_message *message);

/* IEC 60751's tolerance classes. */
typedef enum kelvaro_class {
    KELVARO_CLASS_AA = 0,
    KELVARO_CLASS_A = 1,
    KELVARO_CLASS_B = 2,
    KELVARO_CLASS_C = 3,
    KELVARO_CLASS_MAX_ENUM = 0x7FFFFFFF
} kelvaro_class;

/* The class's name: "AA", "A", "B", "C"; NULL for another value. */
KELVARO_API const char *kelvaro_class_name(kelvaro_class cls);

/* Where a class may be claimed at a temperature: bit 1 for wire-wound
 * elements, bit 2 for film. */
enum { KELVARO_VALID_WIRE = 1, KELVARO_VALID_FILM = 2 };

/* The class's tolerance ±(a + b·|t|) at t (°C): in °C, in ohms of the
 * sensor's curve (its slope times the tolerance in °C; sensor may be NULL,
 * then ohms is not written), and where the class is valid at t (may be
 * NULL). t outside -200.1 to 850.1 °C: KELVARO_OUT_OF_RANGE.
 *   kelvaro_tolerance(KELVARO_CLASS_B, 100, NULL, &c, NULL, &v): c == 0.8, v == 3 */
KELVARO_API kelvaro_status kelvaro_tolerance(kelvaro_class cls, double t,
                                             const kelvaro_sensor *sensor, double *celsius,
                                             double *ohms, unsigned *validity);
/* A class's ranges of validity, °C inclusive: wire-wound and film. */
KELVARO_API kelvaro_status kelvaro_class_range(kelvaro_class cls, double *wire_lowest,
                                               double *wire_highest, double *film_lowest,
                                               double *film_highest);

/* A calibration point: temperature (°C), resistance (ohms), and their
 * standard uncertainties (k = 1, K and ohms; 0 for none). */
typedef struct kelvaro_point {
    double t;
    double r;
    double u_t;
    double u_r;
} kelvaro_point;

typedef enum kelvaro_element {
    KELVARO_WIRE_WOUND = 0,
    KELVARO_FILM = 1,
    KELVARO_ELEMENT_MAX_ENUM = 0x7FFFFFFF
} kelvaro_element;

/* A fitted curve with its uncertainty and tolerance class. */
typedef struct kelvaro_fit kelvaro_fit;

/* Fits R0, A, B and C to n points as `kelvaro-cli fit` does to the same
 * points written as their shortest decimal texts: t in the unit, r with
 * leads (ohms, taken off), type the nominal R0 the classes are judged
 * against (100, 500, 1000; 0 for the nearest). A point's u_t and u_r of 0
 * stand for none. KELVARO_NO_FIT with kelvaro-cli's reason where the points
 * determine no curve ("no fit: 2 points cannot determine the 3 unknowns R0, A and B; ...").
 *   points {0, 100}, {100, 138.5055}, {200, 175.856}: R0 100, A 3.9083e-3, B -5.775e-7 */
KELVARO_API kelvaro_status kelvaro_fit_new(const kelvaro_point *points, size_t n, kelvaro_unit unit,
                                           double lead, int type, kelvaro_element element,
                                           kelvaro_fit **fit, kelvaro_message *message);
KELVARO_API void kelvaro_fit_free(kelvaro_fit *fit);

/* R0, A, B, C (4 values); whether C was fitted (else it is IEC 60751's). */
KELVARO_API void kelvaro_fit_coefficients(const kelvaro_fit *fit, double coefficients[4],
                                          int *c_fitted);
/* The covariance of R0, A, B and C (16 values, row by row; C's row and
 * column 0 where C is not fitted). Returns 0 where the fit has no
 * uncertainty (as many points as unknowns, none stated), else 1. */
KELVARO_API int kelvaro_fit_covariance(const kelvaro_fit *fit, double covariance[16]);
/* The number of points, and per point its resistance less the curve's
 * (ohms) and that as a temperature (°C); either array may be NULL. */
KELVARO_API size_t kelvaro_fit_residuals(const kelvaro_fit *fit, double *ohms, double *celsius);
/* Degrees of freedom, the coverage factor k of U, and whether the
 * uncertainties come from the points' stated ones (1) or the scatter (0). */
KELVARO_API void kelvaro_fit_statistics(const kelvaro_fit *fit, int *dof, double *k, int *stated);
/* The expanded uncertainty U (°C) of the fitted curve's temperature at t
 * (°C); 0 where the fit has no uncertainty. */
KELVARO_API double kelvaro_fit_uncertainty(const kelvaro_fit *fit, double t);

/* One class's verdict, as kelvaro-cli fit writes it. */
typedef enum kelvaro_verdict {
    KELVARO_MET = 0,
    KELVARO_NOT_MET = 1,
    KELVARO_UNDECIDED = 2,
    /* The calibrated range lies wholly outside the class's validity range
     * for the element: the class is not judged. */
    KELVARO_NOT_APPLICABLE = 3
} kelvaro_verdict;
typedef enum kelvaro_where {
    KELVARO_NOWHERE = 0, /* met everywhere */
    KELVARO_RANGE = 1,   /* the calibrated range lies outside the class's */
    KELVARO_CURVE = 2,   /* decided by the curve at `at` */
    KELVARO_POINT = 3    /* decided by point `point` (from 0) */
} kelvaro_where;
typedef struct kelvaro_class_verdict {
    kelvaro_verdict verdict;
    kelvaro_where where;
    size_t point;
    double at;        /* °C */
    double deviation; /* °C, the curve's or the point's less nominal */
    double u;         /* its expanded uncertainty, °C */
    double tolerance; /* the class's there, °C */
} kelvaro_class_verdict;

/* The best class met (-1 for none), the nominal R0 the classes are judged
 * against, and the classes' verdicts (AA to C, 4 entries; may be NULL).
 * Returns 0, with no verdicts, where the fitted R0 lies more than 5 % from
 * every nominal one (or from the type's). */
KELVARO_API int kelvaro_fit_conformity(const kelvaro_fit *fit, int *best_class, int *nominal_r0,
                                       kelvaro_class_verdict verdicts[4]);
/* kelvaro-cli fit's output for the points: its text (csv 0) or its --csv
 * row (csv 1). KELVARO_BUFFER_TOO_SMALL where size is too small; *needed
 * (may be NULL) is then the size it takes, NUL included. */
KELVARO_API kelvaro_status kelvaro_fit_text(const kelvaro_fit *fit, int csv, char *text,
                                            size_t size, size_t *needed);

#ifdef __cplusplus
}
#endif

#endif
