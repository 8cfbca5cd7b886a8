// The whole program, menu and dialogs, on arbitrary console input. Every run
// must end with the normal stop or an input failure, write only well-formed
// result, error and progress records, and write nothing to the error stream
// but the reports of the console layer.
//
// The input is the console input as it is, so a finding replays with the
// built program: bcross < crash-file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/dialogs.h"
#include "fuzz/fuzz_terminal.h"
#include "tests/robustness/transcript.h"

namespace {

void check(const std::string& fault) {
  if (fault.empty()) return;
  std::fprintf(stderr, "%s\n", fault.c_str());
  bcross::fuzz::finding("console traffic");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  fuzz::FuzzTerminal terminal(data, size, 4096);
  try {
    BPMAIN();
  } catch (const fuzz::Ended& e) {
    fuzz::check(e.status == 0 || e.status == 255, "exit status");
    check(reference::check_output(terminal.out));
    check(reference::check_errors(terminal.err, e.status));
  }
  return 0;
}
