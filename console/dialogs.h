// The main menu and the four dialogs.
#pragma once

namespace bcross {

[[noreturn]] void BPMAIN();  // banner, menu, dialogs; ends the run
void WWIN();                 // probability of a Wiener process
void BBIN();                 // probability of a Brownian bridge
void INWW();                 // parameter of a Wiener process for a given probability
void INBB();                 // parameter of a Brownian bridge for a given probability

}  // namespace bcross
