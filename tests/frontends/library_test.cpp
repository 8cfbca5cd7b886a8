// The library's answers to the requests of requests.csv, the table every
// front end is sent: each request's error number is the table's (the
// library's for a request the calculator and the module refuse as a usage
// error), and the answers are written to BCROSS_ANSWERS (name, error, value
// to 17 digits, the error's meaning for the request's engine) for the
// calculator's run and the module's test to compare with, bit for bit.
//   library_test REQUESTS.csv   (BCROSS_ANSWERS=answers.csv)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/bcross.h"

namespace {

using Row = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, by);) fields.push_back(field);
  if (!line.empty() && line.back() == by) fields.emplace_back();
  return fields;
}

std::vector<Row> read_table(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = split(line, ',');
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = split(line, ',');
    Row row;
    for (std::size_t i = 0; i < header.size(); ++i)
      row[header[i]] = i < fields.size() ? fields[i] : "";
    rows.push_back(row);
  }
  return rows;
}

double number(const Row& row, const std::string& key, double otherwise = 0.0) {
  const std::string& text = row.at(key);
  return text.empty() ? otherwise : std::strtod(text.c_str(), nullptr);
}

// A line "c:d" (either may be empty: the unknown of a solve); none for "".
std::optional<bcross::Line> line_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::size_t colon = text.find(':');
  const std::string c = text.substr(0, colon), d = text.substr(colon + 1);
  return bcross::Line{c.empty() ? 0.0 : std::strtod(c.c_str(), nullptr),
                      d.empty() ? 0.0 : std::strtod(d.c_str(), nullptr)};
}

// The library's answer to a row; nullopt where the request cannot be put to
// it (a kind or an unknown with no name in the library).
std::optional<bcross::Result> ask(const Row& row) {
  bcross::Options options;
  options.engine = row.at("engine") == "single" ? bcross::Engine::single : bcross::Engine::precise;
  options.crossing_target = !row.at("Q").empty();
  const double target = options.crossing_target ? number(row, "Q") : number(row, "P");
  const std::string& unknown = row.at("for");
  const bcross::KindEntry* entry = bcross::find_kind_entry(row.at("kind"));
  if (!entry) return std::nullopt;
  bcross::Result r;
  if (entry->general) {
    bcross::GeneralProblem g;
    g.pinned = row.at("kind") == "pinned";
    g.drift = number(row, "drift");
    g.scale = number(row, "scale", 1.0);
    g.start = number(row, "start");
    g.end = number(row, "end");
    g.horizon = number(row, "horizon", 1.0);
    g.A = number(row, "A");
    g.B = number(row, "B");
    g.lower = line_of(row.at("lower"));
    g.upper = line_of(row.at("upper"));
    if (unknown.empty()) {
      r = bcross::probability(g, options);
    } else {
      bcross::GeneralUnknown u;
      if (!bcross::parse_unknown(unknown, u)) return std::nullopt;
      r = bcross::solve(u, target, g, options);
    }
  } else {
    const bcross::Parameters p{number(row, "A"), number(row, "B"), number(row, "C"),
                               number(row, "D")};
    if (unknown.empty()) {
      r = bcross::probability(entry->kind, p, options);
    } else {
      const std::map<std::string, bcross::Unknown> names{{"C", bcross::Unknown::C},
                                                         {"A", bcross::Unknown::A},
                                                         {"B", bcross::Unknown::B},
                                                         {"D", bcross::Unknown::D}};
      const auto it = names.find(unknown);
      if (it == names.end()) return std::nullopt;
      r = bcross::solve(entry->kind, it->second, target, p, options);
    }
  }
  if (row.at("crossing") == "1") r.value = r.complement;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const char* answers_path = std::getenv("BCROSS_ANSWERS");
  if (argc != 2 || !answers_path) {
    std::cerr << "usage: BCROSS_ANSWERS=answers.csv library_test requests.csv\n";
    return 2;
  }
  const std::vector<Row> rows = read_table(argv[1]);
  std::ofstream answers(answers_path);
  answers << "name,error,value,message\n";
  int failures = 0;
  const bool single = bcross::engine_available(bcross::Engine::single);
  for (const Row& row : rows) {
    const std::string& name = row.at("name");
    if (row.at("engine") == "single" && !single) continue;  // a build without it
    const std::optional<bcross::Result> r = ask(row);
    const std::string& expected = row.at("error");
    if (!r) {
      if (!expected.empty()) {
        std::cerr << name << ": the library cannot be asked, the table expects " << expected
                  << "\n";
        ++failures;
      }
      continue;
    }
    if (expected.empty() || r->error != std::stoi(expected)) {
      std::cerr << name << ": error " << r->error << ", the table says '" << expected << "'\n";
      ++failures;
    }
    if (r->ok() && !std::isfinite(r->value)) {
      std::cerr << name << ": a value that is not finite\n";
      ++failures;
    }
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", r->value);
    // the meaning as the request's engine gives it (its own 131 and 132)
    const bcross::Engine engine =
        row.at("engine") == "single" ? bcross::Engine::single : bcross::Engine::precise;
    const std::string message = r->ok() ? "" : std::string(bcross::error_message(r->error, engine));
    answers << name << ',' << r->error << ',' << (r->ok() ? value : "") << ",\"" << message
            << "\"\n";
  }
  answers.close();
  if (!answers) {
    std::cerr << "cannot write " << answers_path << "\n";
    return 1;
  }
  std::cout << rows.size() << " requests, " << failures << " disagree with the table\n";
  return failures == 0 ? 0 : 1;
}
