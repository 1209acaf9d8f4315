/*
 * Converts each user centre message to a JSON object and back, and moves every user's messages
 * between the family and the state file. SaveMessages builds the whole document in memory before
 * handing it to WriteJsonStateFile. LoadMessages reads it with ReadJsonStateFile and hands each
 * usable entry to UserCentreFamily::SetMessages, in the order the file lists the messages.
 */
#include "tools/platform-sim/message_store.h"

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/json_state_file.h"
#include "tools/platform-sim/wire_format.h"

namespace platform_sim {
namespace {

Json::Value ToJson(const UserCentreMessage& message) {
  Json::Value value(Json::objectValue);
  value["bm_id"] = message.bm_id;
  value["pform"] = message.pform;
  value["date_time"] = message.date_time;
  value["title"] = message.title;
  value["content"] = message.content;
  value["question"] = message.question;
  value["is_read"] = message.is_read;
  return value;
}

UserCentreMessage FromJson(const Json::Value& value) {
  // A missing or non-string member reads as an empty string, so a message with one bad field still
  // loads.
  auto text = [&](const char* name) {
    const Json::Value& member = value[name];
    return member.isString() ? member.asString() : std::string();
  };
  UserCentreMessage message;
  // A non-integer bm_id becomes 0. pform keeps the UserCentreMessage default when it is not a
  // string, and is_read is true only for a JSON true.
  message.bm_id = value["bm_id"].isInt() ? value["bm_id"].asInt() : 0;
  if (value["pform"].isString()) message.pform = value["pform"].asString();
  message.date_time = text("date_time");
  message.title = text("title");
  message.content = text("content");
  message.question = text("question");
  message.is_read = value["is_read"].isBool() && value["is_read"].asBool();
  return message;
}

}  // namespace

bool SaveMessages(const UserCentreFamily& users, const std::filesystem::path& file) {
  Json::Value list(Json::arrayValue);
  for (const UserCentreUser& user : users.Users()) {
    Json::Value entry(Json::objectValue);
    entry["user_id"] = user.user_id;
    Json::Value messages(Json::arrayValue);
    for (const UserCentreMessage& message : user.messages) messages.append(ToJson(message));
    entry["messages"] = messages;
    list.append(entry);
  }
  Json::Value root(Json::objectValue);
  root["users"] = list;
  return WriteJsonStateFile(file, root);
}

bool LoadMessages(UserCentreFamily& users, const std::filesystem::path& file, std::string& error) {
  Json::Value root;
  if (!ReadJsonStateFile(file, "users", "messages", root, error)) return false;
  // A null root means nothing was kept: every user is left untouched, and it counts as success.
  if (root.isNull()) return true;
  for (const Json::Value& entry : root["users"]) {
    // An entry without a string user_id or a messages array is skipped whole, and non-object
    // messages are dropped from a kept list.
    if (!entry.isObject() || !entry["user_id"].isString() || !entry["messages"].isArray()) continue;
    std::vector<UserCentreMessage> messages;
    for (const Json::Value& message : entry["messages"])
      if (message.isObject()) messages.push_back(FromJson(message));
    users.SetMessages(entry["user_id"].asString(), std::move(messages));
  }
  return true;
}

}  // namespace platform_sim
