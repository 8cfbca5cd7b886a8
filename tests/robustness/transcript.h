// Checks of a whole run's console traffic, shared by the soak run and the
// fuzz target of the dialogs: every result, error and progress field is
// well-formed, and the error stream holds nothing but the console layer's
// reports followed by exactly one ending that agrees with the exit status.
#pragma once

#include <string>
#include <string_view>

namespace bcross::reference {

// An empty string when the standard output is well-formed, else what is wrong.
std::string check_output(std::string_view out);

// The same for the error stream and the exit status (0, 254 or 255).
std::string check_errors(std::string_view err, int status);

}  // namespace bcross::reference
