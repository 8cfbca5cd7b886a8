// The calculator's families (calc/family.h): a new one is a line here.
#include "calc/family.h"

namespace bcross::calc {

namespace {

constexpr const Family* kFamilies[] = {&kSixKindFamily, &kGeneralFamily, &kPassageFamily,
                                       &kCurveFamily};

}  // namespace

std::span<const Family* const> families() { return kFamilies; }

const Family* find_family(std::string_view kind, const KindEntry** entry) {
  for (const Family* family : kFamilies)
    for (const KindEntry& k : family->kinds)
      if (kind == k.name) {
        if (entry) *entry = &k;
        return family;
      }
  return nullptr;
}

}  // namespace bcross::calc
