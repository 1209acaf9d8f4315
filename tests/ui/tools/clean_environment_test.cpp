// The clean-up window over a real download centre with finished tasks, driven by clicks.
#include "ui/tools/clean_environment.h"

#include <gtest/gtest.h>

#include "foundation/main_window_messages.h"
#include "games/task_keys.h"
#include "platform/win/paths.h"
#include "tests/support/recording_shell.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/ui/tools/modal_script.h"
#include "tests/ui/tools/scripted_downloader.h"
#include "ui/sliding_notice.h"
#include "ui/tools/download_centre_windows.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

using test_support::ModalScript;
using test_support::ScriptedDownloader;

class CleanEnvironmentTest : public testing::Test {
 protected:
  // Three finished game tasks, 20001 to 20003, with packs of 512, 1024 and 1536 MB, all in
  // C:\Downloads\. Each task has its own scripted downloader, so a test can tell which one
  // released its files.
  CleanEnvironmentTest() : main_(foundation::kMainWindowClassName) {
    management_ = std::make_unique<games::GameManagement>(registry_);
    // The ISP source gives an empty string.
    management_->SetIspSource([] { return std::string(); });
    for (int i = 0; i < 3; ++i) {
      const int id = 20001 + i;
      games::GameInfo game;
      game.id = id;
      game.gameName = L"游戏" + std::to_wstring(id);
      registry_.games()[id] = game;
      auto task = std::make_shared<games::DownloadTaskInfo>();
      task->taskID = games::MakeTaskKey(games::kProductGame, id);
      task->productID = id;
      task->productType = games::kProductGame;
      task->productName = game.gameName;
      task->taskStatus = games::kTaskFinished;
      task->packSizeMB = 512 * (i + 1);
      task->downloadFolder = L"C:\\Downloads\\";
      task->downloader = &downloaders_[i];
      management_->AddTask(true, task);
    }
    // The centre is built over the management and the window set, and the window set is then
    // attached to both.
    centre_ = std::make_unique<games::DownloadCentre>(*management_, &windows_);
    windows_.Attach(centre_.get(), management_.get());
  }
  // The centre is released in the destructor body, before any member is destroyed, the script
  // included.
  ~CleanEnvironmentTest() override { centre_.reset(); }

  // Opens the window through the download centre; `steps` run once it is up.
  void Run(std::function<void(CleanEnvironment&)> steps) {
    // When a window of class CleanEnvironment comes up, `steps` queue their actions on the script,
    // and Start then plays them. The checks after Run rely on ShowCleanEnvironment returning once
    // the window has closed.
    script_.On(L"CleanEnvironment", [&](ui::WindowImplBase& w) {
      steps(dynamic_cast<CleanEnvironment&>(w));
      script_.Start();
    });
    centre_->ShowCleanEnvironment(main_.hwnd);
  }
  static std::vector<std::wstring> Names(CleanEnvironment& w) {
    std::vector<std::wstring> names;
    // Names are collected in display order, top row first.
    for (const auto& row : w.Rows()) names.push_back(row.name);
    return names;
  }

  test_support::ScopedRoot root_;
  games::GameRegistry registry_;
  std::unique_ptr<games::GameManagement> management_;
  test_support::RecordingWindow main_;
  ScriptedDownloader downloaders_[3];
  DownloadCentreWindows windows_;
  std::unique_ptr<games::DownloadCentre> centre_;
  ModalScript script_;
};

TEST_F(CleanEnvironmentTest, RowsComeFromTheLastKeyToTheFirst) {
  Run([&](CleanEnvironment& w) {
    // Rows run from the highest key to the lowest.
    EXPECT_EQ(Names(w), (std::vector<std::wstring>{L"游戏20003", L"游戏20002", L"游戏20001"}));
    // 1536 MB / 1024 = 1.50GB for the top row.
    EXPECT_EQ(w.Rows().front().size, L"1.50GB");
    auto* list = w.GetPaintManager().FindControlAs<ui::Container>(L"listLayoutUI3");
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->IsVisible());
    // Column 2 of a list item holds the name and column 3 the size.
    EXPECT_EQ(ItemOf(list->GetItemAt(0), 2)->GetText(), L"游戏20003");
    EXPECT_EQ(ItemOf(list->GetItemAt(0), 3)->GetText(), L"1.50GB");
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  });
}

TEST_F(CleanEnvironmentTest, DeletingAnUncheckedRowAsksToChooseFirst) {
  Run([&](CleanEnvironment& w) {
    script_.Then([&] { ModalScript::Click(w, w.Rows()[1].remove); });
    script_.Then([&] {
      EXPECT_EQ(w.Rows().size(), 3u);
      ModalScript::Click(w, L"closeButton");
    });
  });
  // Removing an unchecked row only shows the choose-first box; all three tasks remain finished.
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{kSelectToDeleteText});
  EXPECT_EQ(centre_->Finished().size(), 3u);
}

struct DeleteCase {
  // `answer` names the button pressed on the confirm box, and `deleted` says whether the row is
  // expected to go.
  const char* name;
  const char* answer;
  bool deleted;
};

// gtest prints a parameter through this overload, so failure messages show the case's name.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class CleanDelete : public CleanEnvironmentTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(CleanDelete, ACheckedRowIsDeletedAfterConfirmation) {
  const DeleteCase& c = GetParam();
  // The scripted answer is queued before Run, ready for the confirm box that the remove click
  // opens.
  script_.Answer({c.answer});
  Run([&](CleanEnvironment& w) {
    script_.Then([&] { ModalScript::Click(w, w.Rows()[0].check); });
    script_.Then([&] { ModalScript::Click(w, w.Rows()[0].remove); });
    script_.Then([&] {
      // Row 0 is game 20003; when it is deleted, 20002 moves to the top.
      EXPECT_EQ(Names(w).front(), c.deleted ? L"游戏20002" : L"游戏20003");
      ModalScript::Click(w, L"closeButton");
    });
  });
  EXPECT_EQ(script_.boxTexts, std::vector<std::wstring>{kConfirmDeleteFilesText});
  if (c.deleted) {
    // The files go on the worker, after the locks are free.
    ASSERT_TRUE(main_.PumpUntil([&] { return downloaders_[2].releaseMode == 2; }));
    EXPECT_EQ(centre_->Finished().size(), 2u);
    EXPECT_EQ(centre_->GetTaskState("g_20003"), games::kTaskStateNone);
  } else {
    // On cancel there is no event to wait for, so the pump runs for 100 ms and then checks that
    // nothing changed.
    main_.PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(centre_->Finished().size(), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CleanDelete,
                         testing::Values(DeleteCase{"Ok", "okButton", true},
                                         DeleteCase{"Cancel", "cancleButton", false}),
                         [](const testing::TestParamInfo<DeleteCase>& info) {
                           // The case names become the test names, Ok and Cancel.
                           return std::string(info.param.name);
                         });

TEST_F(CleanEnvironmentTest, SelectAllShowsTheNoticeEachTimeAndDeletesTogether) {
  // One confirm box is answered with OK, the one opened by the multi-delete.
  script_.Answer({"okButton"});
  win::HWND first = nullptr;
  win::HWND second = nullptr;
  Run([&](CleanEnvironment& w) {
    script_.Then([&] { ModalScript::Click(w, L"btnallselect"); });
    // The notice widens out of the window's bottom-right corner, a sliding child of its own.
    script_.When([&] {
      auto* notice = dynamic_cast<RichTextWnd*>(ui::WindowBase::FromHandle(w.LastNotice()));
      return notice != nullptr && notice->Slide().state == kSlideOpen;
    }, [&] {
      first = w.LastNotice();
      auto* notice = dynamic_cast<RichTextWnd*>(ui::WindowBase::FromHandle(first));
      // In the window's bottom-right corner (on the screen).
      const ui::Rect own = w.GetWindowRect();
      const ui::Size client = w.GetClientSize();
      const ui::Rect& start = notice->StartRect();
      // The notice's full rectangle ends at the bottom-right of the window's client area, measured
      // from the window's own top-left corner on the screen.
      EXPECT_EQ(notice->GetWindowRect(), (ui::Rect{own.left + client.cx - start.right, own.top + client.cy - start.bottom,
                                                   own.left + client.cx, own.top + client.cy}));
      EXPECT_TRUE(win::IsWindowVisible(first));
      for (const auto& row : w.Rows()) EXPECT_TRUE(row.check->IsSelected());
      ModalScript::Click(w, L"btnallselect");
    });
    script_.Then([&] {
      for (const auto& row : w.Rows()) EXPECT_FALSE(row.check->IsSelected());
      // A second notice came with the deselect, as a new window while the first one still exists.
      EXPECT_EQ(w.NoticesShown(), 2);
      second = w.LastNotice();
      EXPECT_NE(second, first);
      EXPECT_TRUE(win::IsWindow(second));
      ModalScript::Click(w, w.Rows()[0].check);
      ModalScript::Click(w, w.Rows()[2].check);
    });
    script_.Then([&] { ModalScript::Click(w, L"btnmuldelete"); });
    script_.Then([&] {
      // Rows 0 and 2 (20003 and 20001) are deleted together, leaving 20002.
      EXPECT_EQ(Names(w), std::vector<std::wstring>{L"游戏20002"});
      ModalScript::Click(w, L"closeButton");
    });
  });
  // The finished set only shrinks once the deleting work is done, so the test pumps until one task
  // remains.
  ASSERT_TRUE(main_.PumpUntil([&] { return centre_->Finished().size() == 1; }));
  EXPECT_EQ(centre_->Finished(), games::TaskKeySet{"g_20002"});
  // The notices went with the window.
  EXPECT_FALSE(win::IsWindow(first));
  EXPECT_FALSE(win::IsWindow(second));
}

TEST_F(CleanEnvironmentTest, OpenFileOpensThePackageFolder) {
  test_support::ScopedRecordingShell shell;
  // The package folder is created on the host first, so the open request points at a folder that
  // exists.
  std::filesystem::create_directories(*win::ToHostPath(L"C:\\Downloads"));
  Run([&](CleanEnvironment& w) {
    script_.Then([&] { ModalScript::Click(w, w.Rows()[0].open); });
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  });
  ASSERT_EQ(shell->Opened().size(), 1u);
  // Both sides are mapped to host paths, so differences in how the two paths are written do not
  // matter.
  EXPECT_EQ(win::ToHostPath(shell->Opened().front()), win::ToHostPath(L"C:\\Downloads"));
}

}  // namespace
}  // namespace client_ui
