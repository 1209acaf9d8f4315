/*
 * Base helpers of the downloader interface: length-bounded copies of the source and the state
 * text, and a call of the info-log callback when one is set.
 */
#include "games/downloader.h"

#include <cwchar>

namespace games {

void IDownloader::SetSource(const std::wstring& source) {
  source_ = source.substr(0, kSourceSize - 1);
}

const wchar_t* IDownloader::FillStateText(const wchar_t* text) {
  std::wcsncpy(stateText_.data(), text, kStateTextSize - 1);
  stateText_[kStateTextSize - 1] = L'\0';
  return stateText_.data();
}

void IDownloader::RunInfoLogCallback() {
  if (infoLogCallback_) infoLogCallback_(infoLog_);
}

}  // namespace games
