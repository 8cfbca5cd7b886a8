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

namespace {

struct Run {
  int status = -1;
  std::string out, err;
};

Run run(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  fuzz::FuzzTerminal terminal(data, size, 4096);
  Run r;
  try {
    BPMAIN();
  } catch (const fuzz::Ended& e) {
    r.status = e.status;
  }
  r.out = std::move(terminal.out);
  r.err = std::move(terminal.err);
  return r;
}

}  // namespace

// Each input runs twice: the dialogs keep their variables between runs, and
// a pass must not depend on what an earlier run left in them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bcross;
  const Run first = run(data, size);
  fuzz::check(first.status == 0 || first.status == 255, "exit status");
  check(reference::check_output(first.out));
  check(reference::check_errors(first.err, first.status));
  const Run second = run(data, size);
  fuzz::check(second.status == first.status && second.out == first.out && second.err == first.err,
              "a second run of the same input differs");
  return 0;
}
