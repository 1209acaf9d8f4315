// Message boxes without a display: each box's text goes to the log and its last button is
// pressed (cancel when it has two, else OK), so that no box waits for a person.
#pragma once

namespace parvolo {

void AnswerMessageBoxesInTheLog();

}  // namespace parvolo
