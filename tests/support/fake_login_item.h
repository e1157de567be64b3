/*
 * Records each requested state in order and changes nothing on the system.
 */
#pragma once
#include <vector>

#include "settings/login_item.h"

namespace quillet::test {

class FakeLoginItem final : public LoginItem {
  public:
    void update(bool enabled) override { calls.push_back(enabled); }
    std::vector<bool> calls;
};

}  // namespace quillet::test
