#pragma once
#include <functional>
#include <string>
#include <vector>

namespace quillet {

// What the tray icon shows: either an image file (the resting icon, shown as a template image
// tinted for the panel, at 18 x 18 points) or one of the program's named symbols.
struct StatusImage {
    std::string filePath;     // non-empty: an image file
    std::string symbol;       // otherwise: a symbol name such as "checkmark.circle.fill"
    std::string description;  // accessible description
    friend bool operator==(const StatusImage&, const StatusImage&) = default;

    static StatusImage file(std::string path) { return {std::move(path), {}, {}}; }
    static StatusImage named(std::string symbol, std::string description) {
        return {{}, std::move(symbol), std::move(description)};
    }
};

// The tray icon's button.
class StatusButton {
  public:
    virtual ~StatusButton() = default;
    virtual StatusImage image() const = 0;
    virtual void setImage(const StatusImage& image) = 0;
    virtual std::string toolTip() const = 0;
    virtual void setToolTip(const std::string& text) = 0;
};

// One row of a menu: a command, or a separator when `title` is empty.
struct MenuEntry {
    std::string title;
    std::string shortcut;  // Qt key sequence text, e.g. "Ctrl+Q"; empty for none
    std::function<void()> action;
    bool isSeparator() const { return title.empty(); }
};

// The mouse-up that reached the tray icon.
enum class ClickKind { leftUp, rightUp, other };

// The tray icon. The adapter reports each mouse-up to the handler it was given and pops up
// context menus next to the icon.
class StatusBar {
  public:
    virtual ~StatusBar() = default;
    // Creates the icon. Returns its button, or nullptr when there is none.
    virtual StatusButton* createItem(std::function<void(ClickKind)> onClick) = 0;
    // Pops the menu up next to the icon for the click being handled.
    virtual void popUpContextMenu(std::vector<MenuEntry> entries) = 0;
    // Application-wide commands with their keys, active in every window of the program
    // (Quit, and the standard editing commands).
    virtual void installMainMenu(std::vector<MenuEntry> entries) = 0;
};

}  // namespace quillet
