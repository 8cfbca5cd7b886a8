// The names of the kinds and the engines' meanings of the error numbers,
// from the two tables.
#include "api/bcross.h"

namespace bcross {

std::string_view error_message(int error, Engine engine) {
  const char* meaning = error_meaning(error, engine == Engine::precise);
  return meaning ? meaning : error_message(error);
}

std::string_view kind_name(Kind kind) {
  return static_cast<unsigned>(kind) <= static_cast<unsigned>(Kind::bridge2)
             ? kind_entry(kind).name
             : std::string_view("unknown");
}

bool parse_kind(std::string_view name, Kind& kind) {
  const KindEntry* entry = find_kind_entry(name);
  if (!entry || entry->general) return false;
  kind = entry->kind;
  return true;
}

}  // namespace bcross
