// The executable: everything is in the Kelvaro module. The program takes no
// arguments.
#include "Kelvaro.h"

int main() {
    kelvaro::KelvaroMain(kelvaro::kKelvaro);
}
