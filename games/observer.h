// The observer pattern of the game management.
#pragma once

#include <mutex>
#include <vector>

namespace games {

class IObeserver {
 public:
  virtual void Update() = 0;

 protected:
  ~IObeserver() = default;
};

class ISubject {
 public:
  ISubject() = default;
  virtual ~ISubject() = default;
  ISubject(const ISubject&) = delete;
  ISubject& operator=(const ISubject&) = delete;

  // Update of every observer in order.
  virtual void Notify();
  // Appends the observer unless it is there already.
  void Attach(IObeserver* observer);
  void Detach(IObeserver* observer);

 private:
  std::recursive_mutex observersMutex_;
  std::vector<IObeserver*> observers_;
};

class GameManagement;

// An observer of the game management. The most derived class attaches at the end of its
// constructor and detaches at the start of its destructor, so an event raised on another
// thread never reaches a half-built or half-destroyed observer; Detach waits for an Update
// running on another thread.
class IGMObeserver : public IObeserver {
 public:
  explicit IGMObeserver(GameManagement& management);
  virtual ~IGMObeserver();
  IGMObeserver(const IGMObeserver&) = delete;
  IGMObeserver& operator=(const IGMObeserver&) = delete;

 protected:
  void AttachToManagement();
  void DetachFromManagement();

  GameManagement& management_;
};

}  // namespace games
