#pragma once
#include "platform/desktop_services.h"

namespace quillet {

// The desktop clipboard (the Ctrl+V selection, not the primary selection).
class QtClipboard final : public Clipboard {
  public:
    void setText(const std::string& text) override;
};

}  // namespace quillet
