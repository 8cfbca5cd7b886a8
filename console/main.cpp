// The interactive program: CTRL-BREAK ends the run, then the main menu.
#include "console/dialogs.h"
#include "console/records.h"

int main() {
  bcross::catch_break();
  bcross::BPMAIN();
}
