// The product records from the catalogue's JSON entries. The keys are the service's own,
// misspellings included ("Luncher", "Shortcout", "Compatilibity").
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "games/product_info.h"

namespace games {

// A new game record from one catalogue entry, marked needsSave. Members of another type than
// expected read by the reply-reading rules; a missing "NGD_GameId" gives the id 0. The setup
// file is English name\setup name only when the English name is one safe folder name and
// the setup name a safe relative path (else it stays empty).
games::GameInfo ParseGameInfo(const Json::Value& entry);

// An environment record (product type 2) from an entry of the prerequisite request, read
// as ParseGameInfo reads a catalogue entry.
games::PackageInfo ParseEnvironment(const Json::Value& entry);

class GameListBuilder;
// Adds the record of one list entry (read as ParseGameInfo reads it) to `list`.
void AddGameEntry(const Json::Value& entry, GameListBuilder& list);

// Fills a patch record in place from the patch request's "result" object; fields without a
// key keep what the record held. The setup file follows the rule of ParseGameInfo.
void FillPatchInfo(const Json::Value& result, games::PackageInfo& patch);

// The prerequisite ids of a catalogue entry's "NGD_RunEnvironments" text: decimal ids joined
// by ",". Pieces that are no positive id are passed over; at most kMaxEnvironmentIds ids of
// a text of at most kMaxEnvironmentText bytes (a longer text gives none).
inline constexpr std::size_t kMaxEnvironmentIds = 32;
inline constexpr std::size_t kMaxEnvironmentText = 1024;
std::vector<int> ReadEnvironmentIds(std::string_view text);

// The compatibility-layer text: "~ " before "RUNASADMIN" and/or " " + the layer name of
// mode 1-14; empty when neither applies.
std::string MakeCompatLayerString(int mode, bool runAsAdministrator);

// English name\setup name for the setup file; "" when either part is unsafe.
std::wstring MakeSetupFile(const std::string& product_name_utf8, const std::wstring& setup);

}  // namespace games
