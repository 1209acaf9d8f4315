// Message boxes without a display: each box's text goes to the log and its last button is
// pressed (cancel when it has two, else OK), so that no box waits for a person; a plain
// system message box is answered with OK in the log.
#pragma once

namespace parvolo {

void AnswerMessageBoxesInTheLog();

}  // namespace parvolo
