/*
 * Converts simulator accounts to and from JSON objects, and saves or loads the whole account list
 * through the shared JSON state-file helpers. SaveAccounts turns each account of the family into
 * one object with ToJson and writes them as an "accounts" array. LoadAccounts reads that array
 * back and hands each object, through FromJson, to the family's AddAccount. Both converters use
 * the same member names, so a saved file loads back field for field.
 */
#include "tools/platform-sim/account_store.h"

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/platform-sim/families/account_family.h"
#include "tools/platform-sim/json_state_file.h"
#include "tools/platform-sim/wire_format.h"

namespace platform_sim {
namespace {

// Every field is written whether empty or not, and the verified machines become a JSON array of
// strings.
Json::Value ToJson(const SimAccount& account) {
  Json::Value value(Json::objectValue);
  value["cellphone"] = account.cellphone;
  value["email"] = account.email;
  value["password_digest"] = account.password_digest;
  value["user_id"] = account.user_id;
  value["nickname"] = account.nickname;
  value["id_card"] = account.id_card;
  value["sex"] = account.sex;
  value["birthday"] = account.birthday;
  value["head_url"] = account.head_url;
  value["address"] = account.address;
  value["abstract"] = account.abstract;
  value["user_type"] = account.user_type;
  value["exp"] = account.exp;
  value["code10014"] = account.code10014;
  value["verify_new_machines"] = account.verify_new_machines;
  Json::Value machines(Json::arrayValue);
  for (const std::string& machine : account.verified_machines) machines.append(machine);
  value["verified_machines"] = machines;
  return value;
}

// Missing text members read as empty strings; sex and user_type keep the defaults of a fresh
// SimAccount when absent, while exp and code10014 fall back to 0.
SimAccount FromJson(const Json::Value& value) {
  auto text = [&](const char* name) { return value.get(name, "").asString(); };
  auto number = [&](const char* name, int fallback) {
    const Json::Value& member = value[name];
    // A member that is present but not an integer, such as a string, also takes the fallback.
    return member.isInt() ? member.asInt() : fallback;
  };
  SimAccount account;
  account.cellphone = text("cellphone");
  account.email = text("email");
  account.password_digest = text("password_digest");
  account.user_id = text("user_id");
  account.nickname = text("nickname");
  account.id_card = text("id_card");
  account.sex = value.isMember("sex") ? text("sex") : account.sex;
  account.birthday = text("birthday");
  account.head_url = text("head_url");
  account.address = text("address");
  account.abstract = text("abstract");
  account.user_type = number("user_type", account.user_type);
  account.exp = number("exp", 0);
  account.code10014 = number("code10014", 0);
  account.verify_new_machines = value.get("verify_new_machines", false).asBool();
  // A missing verified_machines member iterates as nothing, entries that are not strings are
  // skipped, and the set drops repeats.
  for (const Json::Value& machine : value["verified_machines"])
    if (machine.isString()) account.verified_machines.insert(machine.asString());
  return account;
}

}  // namespace

bool SaveAccounts(const AccountFamily& accounts, const std::filesystem::path& file) {
  Json::Value list(Json::arrayValue);
  for (const SimAccount& account : accounts.Accounts()) list.append(ToJson(account));
  Json::Value root(Json::objectValue);
  root["accounts"] = list;
  return WriteJsonStateFile(file, root);
}

bool LoadAccounts(AccountFamily& accounts, const std::filesystem::path& file, std::string& error) {
  Json::Value root;
  if (!ReadJsonStateFile(file, "accounts", "accounts", root, error)) return false;
  // A null root is taken as nothing to load and counts as success.
  if (root.isNull()) return true;
  for (const Json::Value& value : root["accounts"])
    if (value.isObject()) accounts.AddAccount(FromJson(value));
  return true;
}

}  // namespace platform_sim
