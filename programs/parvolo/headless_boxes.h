// Message boxes without a display: each box's text goes to the log and no box waits for a
// person. A box with one button (a notice) is answered with it; a box with two buttons is a
// question, and nobody said yes: it is closed without either button, which every caller
// takes as no, so nothing is downloaded or started without a person. A plain system
// message box is answered with OK in the log.
#pragma once

namespace parvolo {

void AnswerMessageBoxesInTheLog();

}  // namespace parvolo
