// The registrar's entry: registers the URL scheme for the main program beside it.
#pragma once

namespace registrar {

// Takes no arguments and returns 0 on every path; a failure leaves one log line.
int wWinMain();

}  // namespace registrar
