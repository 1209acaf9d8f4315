/*
 * Keeps the process's single Session in a function-local static slot that a static mutex guards.
 * Startup fills the slot only when no running session is there and the new one started. Engine
 * reads the slot, and Shutdown moves the session out so that it is destroyed outside the lock.
 */
#include "platform/bt/engine.h"

#include <memory>
#include <mutex>

namespace bt {
namespace {

std::mutex& EngineMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<Session>& EngineSlot() {
  static std::unique_ptr<Session> session;
  return session;
}

}  // namespace

bool Startup(const Settings& settings) {
  std::lock_guard lock(EngineMutex());
  auto& slot = EngineSlot();
  // A slot whose session PreShutdown stopped is replaced, and the old session is freed.
  if (slot && slot->IsRunning()) return false;
  auto session = std::make_unique<Session>(settings);
  if (!session->IsRunning()) return false;
  slot = std::move(session);
  return true;
}

Session* Engine() {
  std::lock_guard lock(EngineMutex());
  return EngineSlot().get();
}

void PreShutdown() {
  Session* session = Engine();
  if (session != nullptr) session->PreShutdown();
}

void Shutdown() {
  std::unique_ptr<Session> session;
  {
    std::lock_guard lock(EngineMutex());
    // The session moved out here is destroyed when the function returns, after the lock is
    // released; its destructor runs PreShutdown.
    session = std::move(EngineSlot());
  }
}

}  // namespace bt
