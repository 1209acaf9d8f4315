// The product records from the catalogue's JSON entries. The keys are the service's own,
// misspellings included ("Luncher", "Shortcout", "Compatilibity").
#pragma once

#include <json/value.h>

#include <string>

#include "games/product_info.h"

namespace games {

// A new game record from one catalogue entry, marked needsSave. Members of another type than
// expected read by the reply-reading rules; a missing "NGD_GameId" gives the id 0. The setup
// file is English name\setup name only when the English name is one safe folder name and
// the setup name a safe relative path (else it stays empty).
games::GameInfo ParseGameInfo(const Json::Value& entry);

class GameListBuilder;
// Adds the record of one list entry (read as ParseGameInfo reads it) to `list`.
void AddGameEntry(const Json::Value& entry, GameListBuilder& list);

// Fills a patch record in place from the patch request's "result" object; fields without a
// key keep what the record held. The setup file follows the rule of ParseGameInfo.
void FillPatchInfo(const Json::Value& result, games::PackageInfo& patch);

// The compatibility-layer text: "~ " before "RUNASADMIN" and/or " " + the layer name of
// mode 1-14; empty when neither applies.
std::string MakeCompatLayerString(int mode, bool runAsAdministrator);

// English name\setup name for the setup file; "" when either part is unsafe.
std::wstring MakeSetupFile(const std::string& product_name_utf8, const std::wstring& setup);

}  // namespace games
