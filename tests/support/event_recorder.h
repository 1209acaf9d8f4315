// An observer of the game management that records every event it is told of.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "games/game_event.h"
#include "games/game_management.h"
#include "games/observer.h"

namespace test_support {

using Events = std::vector<std::pair<int, int>>;  // (gameId, kind)

class EventRecorder final : public games::IGMObeserver {
 public:
  explicit EventRecorder(games::GameManagement& management) : IGMObeserver(management) {
    AttachToManagement();
  }
  ~EventRecorder() override { DetachFromManagement(); }
  void Update() override {
    const games::GameEvent event = management_.GetEvent();
    events.emplace_back(event.gameId, event.kind);
    tasks.push_back(event.task);
  }
  Events events;
  std::vector<std::shared_ptr<games::DownloadTaskInfo>> tasks;
};

}  // namespace test_support
