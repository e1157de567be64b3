#pragma once
#include <string>

namespace quillet {

// The software updater: started 5 s after launch, then on its own schedule.
class Updater {
  public:
    virtual ~Updater() = default;
    // Starts background checks. An empty result means success; otherwise the error text.
    virtual std::string start() = 0;
    // A check the user asked for; the updater shows its own dialog for the outcome.
    virtual void checkForUpdates() = 0;
};

}  // namespace quillet
