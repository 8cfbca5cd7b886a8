// The batch on arbitrary input: the CSV reader, the requests built from its
// records (for either engine) and the output records. The first byte chooses the options; the
// rest is the input. Every CSV record must read back with the header's
// number of fields, every JSON line must be a valid object with the
// calculator's keys and one member per input column under "input", and both
// formats must give the same number of records.
#include <sys/mman.h>
#include <unistd.h>

#include <csv.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calc/batch.h"
#include "fuzz/fuzz_terminal.h"

namespace {

using namespace bcross::calc;

int memory_file(std::string_view bytes) {
  const int fd = memfd_create("batch", 0);
  bcross::fuzz::check(fd >= 0, "memfd_create");
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
    bcross::fuzz::check(put > 0, "write");
    at += static_cast<std::size_t>(put);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string run(std::string_view input, const BatchOptions& options) {
  const int in = memory_file(input);
  const int out_fd = memory_file({});
  {
    Output out(out_fd);
    run_batch(in, options, out);
  }
  std::string bytes;
  lseek(out_fd, 0, SEEK_SET);
  char buffer[1 << 16];
  for (ssize_t got; (got = read(out_fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  close(in);
  close(out_fd);
  return bytes;
}

// The number of fields of every record of `text`.
std::vector<std::size_t> csv_records(const std::string& text) {
  struct Count {
    std::vector<std::size_t> records;
    std::size_t fields = 0;
  } count;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  auto field = [](void*, std::size_t, void* c) { ++static_cast<Count*>(c)->fields; };
  auto record = [](int, void* c) {
    auto& n = *static_cast<Count*>(c);
    n.records.push_back(n.fields);
    n.fields = 0;
  };
  const std::size_t parsed = csv_parse(&parser, text.data(), text.size(), field, record, &count);
  bcross::fuzz::check(parsed == text.size(), "the CSV output does not parse");
  bcross::fuzz::check(csv_fini(&parser, field, record, &count) == 0,
                      "the CSV output ends inside quotes");
  csv_free(&parser);
  return count.records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  BatchOptions options;
  options.full = mode & 1;
  options.reports = mode & 2 ? ReportPolicy::kNone : ReportPolicy::kSummary;
  options.jobs = mode & 4 ? 3 : 1;
  if (mode & 8) options.kind = find_kind("wiener");
  if (mode & 16) options.solve_for = 'C';
  options.precise = mode & 32;
  const std::size_t answers = options.precise ? 5 : 4;  // crossing beside result

  options.format = Format::kCsv;
  const std::vector<std::size_t> csv = csv_records(run(input, options));
  for (std::size_t fields : csv)
    bcross::fuzz::check(fields == csv.front(), "a CSV record has another number of fields");
  bcross::fuzz::check(csv.empty() || csv.front() > answers, "the CSV header has no answer columns");

  options.format = Format::kJson;
  const std::string json = run(input, options);
  std::size_t records = 0;
  for (std::size_t at = 0; at < json.size(); ++records) {
    const std::size_t end = json.find('\n', at);
    bcross::fuzz::check(end != std::string::npos, "a JSON record without its line end");
    const nlohmann::json record = nlohmann::json::parse(json.substr(at, end - at), nullptr, false);
    bcross::fuzz::check(record.is_object(), "a JSON record that does not parse");
    for (const char* key : {"line", "input", "result", "error", "message", "reports"})
      bcross::fuzz::check(record.contains(key),
                          "a JSON record without one of the calculator's keys");
    bcross::fuzz::check(record.contains("crossing") == options.precise,
                        "crossing with --precise only");
    bcross::fuzz::check(record["line"].is_number_integer() && record["reports"].is_number_integer(),
                        "line or reports not a number");
    bcross::fuzz::check(
        record["input"].is_object() && record["input"].size() + answers == csv.front(),
        "the input columns under \"input\"");
    at = end + 1;
  }
  bcross::fuzz::check(records + 1 == csv.size() || (records == 0 && csv.empty()),
                      "CSV and JSON give different numbers of records");
  return 0;
}
