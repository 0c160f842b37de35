/*
 * Passes argc and argv to run_tarvona and returns its result as the exit status.
 */
#include "driver/run_sequence.h"

int main(int argc, char** argv) { return tarvona::run_tarvona(argc, argv); }
