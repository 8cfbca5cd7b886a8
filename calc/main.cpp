// bcross-calc: the probabilities and solves of bcross without prompts.
#include "calc/calc.h"

int main(int argc, char** argv) {
  bcross::calc::use_calculator_terminal();
  return bcross::calc::run_command_line(argc, argv);
}
