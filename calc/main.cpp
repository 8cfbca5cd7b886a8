// bcross-calc: the probabilities and solves of bcross without prompts.
#include "calc/calc.h"

int main(int argc, char** argv) { return bcross::calc::run_command_line(argc, argv); }
