// libtorrent opens its files and sockets without close-on-exec, so every child process of
// the program (the web engine's, the installers', games) would inherit the package files of
// a running download and the session's sockets. Its imports of the calls that make
// descriptors are pointed at versions that set close-on-exec when the descriptor is made.
#pragma once

namespace bt {

// Before a session starts; a repeated call finds its work done. False (with a log line)
// when libtorrent's imports could not be replaced.
bool MakeLibtorrentDescriptorsCloseOnExec();

}  // namespace bt
