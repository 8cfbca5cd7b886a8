// The calculator's families of requests, and how a family plugs in.
//
// Every request takes one way, whether it comes from a batch record or from
// the command line (a batch of one): its fields are read, the family of its
// kind builds the request and evaluates it (Family::answer), and the batch
// makes its record and writes it (calc/batch.h). A family provides:
//   kinds    its rows of the table of kinds (name, event, unknowns): the
//            words after prob and solve, a batch's kind field, the help texts
//            and the shell completion;
//   columns  the names of the fields its requests read, in its own order; a
//            batch finds each in its header by name (any case), and a name two
//            families read is one column (A, B, P, Q);
//   answer   the outcome of one request from the texts of its columns, or
//            what is wrong with the request;
//   command  the options of `prob KIND` and `solve KIND` on CLI11, built only
//            for the command typed, which give the request as the record of a
//            batch of one;
//   footer   the help text of those commands.
// A new family: a file calc/<name>.cpp that defines `const Family kName`,
// its declaration below, and its line in kFamilies (calc/families.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calc.h"

namespace CLI {
class App;
}

namespace bcross::calc {

// One request as read, before its family builds it.
struct Fields {
  const KindEntry* kind = nullptr;  // the request's row (one of its family's kinds)
  std::string_view solve_for;       // the `for` field, trimmed; empty: a probability
  // The texts of the family's columns, in its order, trimmed; empty: not given.
  std::span<const std::string_view> texts;
  bool precise = true;        // the engine asked for (false: --engine single)
  bool command_line = false;  // from the command line: messages name options ("-B: ...")
};

// A request from the command line as the record of a batch of one: the
// names of its fields (`kind`, for a solve `for`, then those it reads) and
// their texts as typed. The record written is that of a batch with this
// header and this one line.
struct Row {
  std::vector<std::string> names;
  std::vector<std::string> texts;
  bool crossing = false;  // the command's own --crossing: Q printed instead of P
  void add(std::string name, std::string text) {
    names.push_back(std::move(name));
    texts.push_back(std::move(text));
  }
};

// The options of one command, `prob KIND` or `solve KIND`, on its CLI11 app.
class Command {
 public:
  virtual ~Command() = default;
  // After parsing: the request as a row, or what is wrong with the command
  // line (a usage error), e.g. an option the request needs that is missing.
  virtual std::string row(Row& row) const = 0;
};

struct Family {
  std::span<const KindEntry> kinds;
  std::span<const char* const> columns;
  // Reads the request and, where it can be read, evaluates it: returns what
  // is wrong with it (then `outcome` is not set), or an empty string. `log`
  // takes the single engine's reports (nullptr: counted only).
  std::string (*answer)(const Fields& fields, ReportLog* log, Outcome& outcome);
  // Adds the options of `prob KIND` (`solve`: `solve KIND`) for the row
  // `kind` to `app` (the kind's own subcommand, already made).
  std::unique_ptr<Command> (*command)(CLI::App& app, const KindEntry& kind, bool solve);
  // The help text after the options of the kind's commands ("" for none).
  std::string (*footer)(const KindEntry& kind, bool solve);
  // Where the family has the double-precision engine only: what a command
  // line with --engine single is told (a batch computes such rows in double
  // precision whatever its engine). nullptr: it has both engines.
  const char* precise_only = nullptr;
};

// The families: the six kinds (calc/kinds.cpp) and the general problem
// (calc/general.cpp).
extern const Family kSixKindFamily;
extern const Family kGeneralFamily;
extern const Family kPassageFamily;  // calc/first_passage.cpp
// Curved boundaries (calc/curve.cpp).
extern const Family kCurveFamily;

// The problems of every kind and each engine's search, for help texts.
std::string solve_footer();

// Every family, in the order of their kinds in help texts and lists.
std::span<const Family* const> families();

// The family of a kind's name (as typed, exactly), and its row; nullptr for
// a name no family knows.
const Family* find_family(std::string_view kind, const KindEntry** entry = nullptr);

}  // namespace bcross::calc
