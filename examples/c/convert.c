/* Converts temperatures to resistances (t2r) or resistances to
 * temperatures (r2t) of a Pt100 and writes them as `kelvaro-cli t2r --csv
 * --digits N` does:
 *   convert t2r 4 25 -38.83 419.527
 * Build: make (with pkg-config), or
 *   cc convert.c $(pkg-config --cflags --libs kelvaro) -o convert */
#include <kelvaro/kelvaro.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    if (argc < 3 || (strcmp(argv[1], "t2r") != 0 && strcmp(argv[1], "r2t") != 0)) {
        fprintf(stderr, "usage: convert t2r|r2t DIGITS VALUE...\n");
        return 2;
    }
    const int toOhm = strcmp(argv[1], "t2r") == 0;
    const int digits = atoi(argv[2]);
    kelvaro_sensor *pt100 = NULL;
    kelvaro_message message;
    if (kelvaro_sensor_new(100, KELVARO_IEC60751, NULL, 0, KELVARO_CELSIUS, 0, &pt100,
                           &message) != KELVARO_OK) {
        fprintf(stderr, "convert: %s\n", message.text);
        return 1;
    }
    int status = 0;
    puts(toOhm ? "T_C,R_ohm" : "R_ohm,T_C");
    for (int i = 3; i < argc; ++i) {
        char text[64];
        char *end = NULL;
        const double value = strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0') {
            fprintf(stderr, "convert: argument %d: \"%s\": not a number\n", i - 2, argv[i]);
            status = 1;
            continue;
        }
        const kelvaro_status result =
            toOhm ? kelvaro_t2r_text(pt100, value, digits, text, sizeof text, &message)
                  : kelvaro_r2t_text(pt100, value, digits, text, sizeof text, &message);
        if (result == KELVARO_OK) {
            printf("%s,%s\n", argv[i], text);
        } else {
            fprintf(stderr, "convert: argument %d: \"%s\": %s\n", i - 2, argv[i], message.text);
            status = 1;
        }
    }
    kelvaro_sensor_free(pt100);
    return status;
}
