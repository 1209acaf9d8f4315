# The fuzz targets, each as <name>:<library it needs>: fuzz/<name>_fuzz.cpp.
set(PARVOLO_FUZZERS
  json_text:parvolo_foundation
  url_command:parvolo_foundation
  profile:parvolo_platform_win
  zip_entries:parvolo_foundation
  torrent:parvolo_platform_bt
  resume:parvolo_platform_bt
  reply:parvolo_webservices
  catalogue:parvolo_games
  game_list:parvolo_games
  msi_tables:parvolo_platform_msi
  msi_plan:parvolo_platform_msi
  hook_address:parvolo_browser)
