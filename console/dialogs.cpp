// The main menu, the two probability dialogs and the two parameter dialogs.
//
// Every text starts with its carriage-control character (a blank: new line).
// The numbers passed to read_* and Routine::at are the steps of each
// dialog's pass; they appear in the reports of a failed read.
#include "console/dialogs.h"

#include "bridge/bridge.h"
#include "console/records.h"
#include "inverse/inverse.h"
#include "wiener/wiener.h"

namespace bcross {

namespace {

using Probability = void (*)(const REAL& A, const REAL& B, const REAL& C, REAL& P, INTEGER& IER);

constexpr const char* kOr = "               OR";
constexpr const char* kRepeat = " WOULD YOU LIKE TO TRY ANOTHER PARAMETERS?(Y OR N)";
constexpr const char* kError = " ERROR OCCURS, ERROR NUMBER = ";

// What tells WWIN and BBIN apart.
struct ProbabilityTexts {
  const char* name;
  const char* kind0;
  const char* kind1;
  const char* prompt_c;
  const char* prompt_a;
  const char* prompt_b;
  Probability one_sided;
  Probability two_sided;
};

// The end of every pass: the error number or the value, then the repeat
// question, whose answer repeats the pass only when it is an upper-case Y.
bool end_of_pass(const char* result_text, INTEGER IER, const REAL& value, int step) {
  if (IER != 0) {
    write_record(kError, IER);
  } else {
    write_record(result_text, value);
  }
  write_record(kRepeat);
  const char ANS = read_character(step);
  return ANS == 'Y';
}

// One probability dialog: passes of kind, C, A, B and the result.
void probability_dialog(const ProbabilityTexts& texts) {
  const ConsoleSinks sinks;
  Routine r{texts.name};
  static INTEGER IOPT, IER;
  static REAL C, A, B, P;
  do {
    write_record(texts.kind0);
    write_record(kOr);
    write_record(texts.kind1);
    IOPT = read_integer(1, 2);
    write_record(texts.prompt_c);
    C = read_real(3);
    write_record(texts.prompt_a);
    A = read_real(4);
    write_record(texts.prompt_b);
    B = read_real(5);
    r.at(6);
    (IOPT == 0 ? texts.one_sided : texts.two_sided)(A, B, C, P, IER);
  } while (end_of_pass(" GIVEN PARAMETERS, PROBABILITY = ", IER, P, 8));
}

// Prompts and result of the parameter dialogs.
constexpr const char* kParameter = " GIVEN PROBABILITY, PARAMETER = ";
constexpr const char* kPromptP = " ENTER  P  ( 0<P<1 ) , P = ";
constexpr const char* kPromptA = " ENTER  A  ( >=0 ) , A = ";
constexpr const char* kPromptB = " ENTER  B  ( > A ) , B = ";
constexpr const char* kPromptC = " ENTER  C  ( > 0 ) , C = ";
constexpr const char* kPromptCPlain = " ENTER  C , C = ";
constexpr const char* kPromptD = " ENTER  D , D = ";

REAL prompted(const char* prompt, int step) {
  write_record(prompt);
  return read_real(step);
}

// An option table: the first line names C, the others one parameter each,
// then the option prompt.
struct OptionLine {
  char letter;
  const char* number;
};

void option_table(const OptionLine* lines, int count) {
  static const std::string_view kFirst = " TO CALCULATE  C , ENTER OPTION = ";
  char text[64];
  for (int i = 0; i < count; ++i) {
    std::string_view number = lines[i].number;
    std::size_t n = 0;
    if (i == 0) {
      kFirst.copy(text, kFirst.size());
      n = kFirst.size();
    } else {
      for (int k = 0; k < 15; ++k) text[n++] = ' ';
      text[n++] = lines[i].letter;
      for (int k = 0; k < 18; ++k) text[n++] = ' ';
    }
    number.copy(text + n, number.size());
    n += number.size();
    write_record(std::string_view(text, n));
  }
  write_record("  OPTION = ");
}

constexpr OptionLine kOneSided[] = {{'C', "1"}, {'A', "2"}, {'B', "3"}};
constexpr OptionLine kTwoSided[] = {{'C', "4"}, {'A', "5"}, {'B', "6"}};
constexpr OptionLine kLine[] = {{'C', "7"}, {'D', "8"}};
constexpr OptionLine kBand[] = {{'C', "9"}, {'D', "10"}};

constexpr const char* kKindWiener0 = " ENTER 0 FOR P = PROB{    W(T)<C : A<T<B }";
constexpr const char* kKindWiener1 = " ENTER 1 FOR P = PROB{ -C<W(T)<C : A<T<B }";
constexpr const char* kKindBridge0 = " ENTER 0 FOR P = PROB{    B(T)<C : A<T<B }";
constexpr const char* kKindBridge1 = " ENTER 1 FOR P = PROB{ -C<B(T)<C : A<T<B }";

}  // namespace

void WWIN() {
  probability_dialog({"WWIN", kKindWiener0, kKindWiener1, " ENTER  C  ( > 0 ) , C = ",
                      " ENTER  A  ( >=0 ) , A = ", " ENTER  B  ( > A ) , B = ", WWPR, WWAS});
}

void BBIN() {
  probability_dialog({"BBIN", kKindBridge0, kKindBridge1, " ENTER  C  (   > 0   ) , C = ",
                      " ENTER  A  ( 0<=A< B ) , A = ", " ENTER  B  ( A< B<=1 ) , B = ", BBPR,
                      BBAS});
}

// The parameter of a Wiener process for a given probability. The kind only
// chooses the option table; the option alone chooses the problem and the reads.
void INWW() {
  const ConsoleSinks sinks;
  Routine r{"INWW"};
  static INTEGER IOPT, JOPT, IER;
  static REAL P, A, B, C, D, PARAM;
  do {
    write_record(kKindWiener0);
    write_record(kOr);
    write_record(kKindWiener1);
    write_record(kOr);
    write_record(" ENTER 2 FOR P = PROB{ W(T)<C+DT : A<T<B }");
    write_record(kOr);
    write_record(" ENTER 3 FOR P = P{-C-DT<W(T)<C+DT:A<T<B }");
    IOPT = read_integer(1, 2);
    switch (IOPT) {
      case 0: option_table(kOneSided, 3); break;
      case 1: option_table(kTwoSided, 3); break;
      case 2: option_table(kLine, 2); break;
      case 3: option_table(kBand, 2); break;
      default: break;  // no table for the kinds 4 to 9
    }
    JOPT = read_integer(2, 4);
    P = prompted(kPromptP, 5);
    switch (JOPT) {
      case 1:
      case 4:
        A = prompted(kPromptA, 6);
        B = prompted(kPromptB, 6);
        C = prompted(kPromptCPlain, 6);  // read, then overwritten by the level found
        break;
      case 7:
      case 9:
        A = prompted(kPromptA, 6);
        B = prompted(kPromptB, 6);
        D = prompted(kPromptD, 6);
        break;
      case 2:
      case 5:
        C = prompted(kPromptC, 6);
        B = prompted(kPromptB, 6);
        break;
      default:
        if (JOPT >= 8) {  // 8, 10 and above: the slope
          A = prompted(kPromptA, 6);
          B = prompted(kPromptB, 6);
          C = prompted(kPromptCPlain, 6);
        } else {  // 3, 6 and below 1: the window end
          C = prompted(kPromptC, 6);
          A = prompted(kPromptA, 6);
        }
        break;
    }
    r.at(7);
    INVWW(A, B, C, D, P, JOPT, IER);
    if (IER == 0) {
      switch (JOPT) {
        case 2:
        case 5: PARAM = A; break;
        case 3:
        case 6: PARAM = B; break;
        case 8:
        case 10: PARAM = D; break;
        default: PARAM = C; break;  // 1, 4, 7, 9
      }
    }
  } while (end_of_pass(kParameter, IER, PARAM, 9));
}

// The parameter of a Brownian bridge for a given probability.
void INBB() {
  const ConsoleSinks sinks;
  Routine r{"INBB"};
  static INTEGER IOPT, JOPT, IER;
  static REAL P, A, B, C, PARAM;
  do {
    write_record(kKindBridge0);
    write_record(kOr);
    write_record(kKindBridge1);
    IOPT = read_integer(1, 2);
    if (IOPT == 0) {
      option_table(kOneSided, 3);
    } else {
      option_table(kTwoSided, 3);
    }
    JOPT = read_integer(1, 4);
    P = prompted(kPromptP, 5);
    switch (JOPT) {
      case 1:
      case 4:
        A = prompted(kPromptA, 6);
        B = prompted(kPromptB, 6);
        break;
      case 2:
      case 5:
        C = prompted(kPromptC, 6);
        B = prompted(kPromptB, 6);
        break;
      default:
        C = prompted(kPromptC, 6);
        A = prompted(kPromptA, 6);
        break;
    }
    r.at(7);
    INVBB(A, B, C, P, JOPT, IER);
    if (IER == 0) {
      switch (JOPT) {
        case 1:
        case 4: PARAM = C; break;
        case 2:
        case 5: PARAM = A; break;
        default: PARAM = B; break;
      }
    }
  } while (end_of_pass(kParameter, IER, PARAM, 9));
}

// The main program: the banner once, then menu, option and dialog until 5.
void BPMAIN() {
  const ConsoleSinks sinks;
  Routine r{"BPMAIN"};
  static INTEGER IOPT;
  write_record(" THIS PROGRAM HAS BEEN DEVELOPED AT THE ");
  write_record("      VERANTIS.");
  write_record("");
  for (;;) {
    write_record("  THE FOLLOWING OPTIONS ARE AVAILABLE:");
    write_record("  1 : COMPUTE PROBABILITY OF A WIENER  PROCESS");
    write_record("  2 : COMPUTE PROBABILITY OF A BROWNIAN BRIDGE");
    write_record("  3 : GIVEN PROBABILITY LEVEL, COMPUTE PARAMETER");
    write_record("            SELECTED OF A WIENER PROCESS");
    write_record("  4 : GIVEN PROBABILITY LEVEL, COMPUTE PARAMETER");
    write_record("            SELECTED OF A BROWNIAN BRIDGE");
    write_record("  5 : STOP.");
    write_record("");
    do {
      write_record(" ENTER OPTION (1-5)");
      IOPT = read_integer(1, 4);
    } while (IOPT < 1 || IOPT > 5);
    r.at(6);
    switch (IOPT) {
      case 1: WWIN(); break;
      case 2: BBIN(); break;
      case 3: INWW(); break;
      case 4: INBB(); break;
      default: stop_run();  // option 5
    }
  }
}

}  // namespace bcross
