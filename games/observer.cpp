/*
 * ISubject keeps an ordered list of observer pointers under one recursive mutex, so Notify can
 * hold it across every Update while an Update on the same thread still attaches or detaches.
 * IGMObeserver sends its attach and detach to the GameManagement it holds.
 */
#include "games/observer.h"

#include <algorithm>

#include "games/game_management.h"

namespace games {

void ISubject::Notify() {
  std::lock_guard lock(observersMutex_);
  // Index loop: an observer may attach or detach others while it runs.
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i]->Update();
}

void ISubject::Attach(IObeserver* observer) {
  std::lock_guard lock(observersMutex_);
  // A pointer already in the list is not added again, so one Notify calls it once.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void ISubject::Detach(IObeserver* observer) {
  std::lock_guard lock(observersMutex_);
  std::erase(observers_, observer);
}

IGMObeserver::IGMObeserver(GameManagement& management) : management_(management) {}

IGMObeserver::~IGMObeserver() = default;

void IGMObeserver::AttachToManagement() { management_.Attach(this); }

void IGMObeserver::DetachFromManagement() { management_.Detach(this); }

}  // namespace games
