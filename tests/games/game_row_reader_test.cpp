// The Games row reader: the texts the file may hold for the environment list, the pictures'
// file names and the wide and ANSI columns.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "games/local_game_database.h"

namespace games {
namespace {

using LocalGameDatabase::LocalGameDatabaseImpl;

// One row of 32 columns from literals: the environment list (column 21), the background
// picture's path (column 13) and the game's name (column 2), bound as given.
GameInfo ReadRow(const std::string& environments, const std::string& picture_path,
                 const std::string& name) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string sql = "SELECT 10001, 0, ?";
  for (int column = 3; column <= 12; ++column) sql += ", ''";
  sql += ", ?";  // 13
  for (int column = 14; column <= 20; ++column) sql += ", ''";
  sql += ", ?, '', 0, 0, 0, 0, 0, 0, '', '', ''";
  sqlite3_stmt* row = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr), SQLITE_OK);
  sqlite3_bind_text(row, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(row, 2, picture_path.data(), static_cast<int>(picture_path.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_text(row, 3, environments.data(), static_cast<int>(environments.size()),
                    SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(row), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_count(row), 32);
  GameInfo game = LocalGameDatabaseImpl::ReadGameRow(row);
  sqlite3_finalize(row);
  sqlite3_close_v2(db);
  return game;
}

TEST(GameRowReader, EnvironmentListPiecesReadAsAtolReadsThem) {
  const struct {
    std::string text;
    std::vector<int> expected;
  } cases[] = {
      {"", {}},           {"3,17,250", {3, 17, 250}}, {"1,,2", {1, 0, 2}},
      {"5,", {5, 0}},     {",3", {0, 3}},             {"12abc,7", {12, 7}},
      {" 4, -2", {4, -2}}, {"x", {0}},
      // Plain digits are read directly up to nine of them; more take atol's own rules.
      {"007,+5", {7, 5}},  {"999999999,1234567890", {999999999, 1234567890}},
      {"12 ,3", {12, 3}},  {"99999999999", {static_cast<int>(99999999999L)}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadRow(c.text, "", "").runEnvironments, c.expected) << c.text;
}

TEST(GameRowReader, PictureFileNameAndWideTexts) {
  const GameInfo game = ReadRow("", "C:\\cache/bg\\背景.jpg", "游戏 caf\xC3\xA9");
  EXPECT_EQ(game.background.filePath, L"C:\\cache/bg\\背景.jpg");
  EXPECT_EQ(game.background.fileName, L"背景.jpg");
  EXPECT_EQ(game.gameName, L"游戏 café");
  EXPECT_EQ(ReadRow("", "plain.jpg", "").background.fileName, L"plain.jpg");
  EXPECT_TRUE(ReadRow("", "", "").background.fileName.empty());
  EXPECT_TRUE(ReadRow("", "", "").gameName.empty());
  EXPECT_EQ(ReadRow("", "", "ascii only").gameName, L"ascii only");
}

}  // namespace
}  // namespace games
