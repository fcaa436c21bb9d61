#pragma once

#include <memory>
#include <vector>

#include "ui/menu.h"
#include "ui/view.h"

namespace ui {

class Application;
class MenuBox;

// The menu bar on the top row. F10 (cmMenu) or a click on a title opens it,
// Alt+hot letter of a title opens that menu. Inside: Left/Right move across
// the menus, Up/Down in the box, Enter chooses, a plain hot letter chooses
// an item of the open box, Esc or F10 closes. Items' hot keys send their
// commands from anywhere while no dialog runs (hotKeyCommand()).
class MenuBar : public View {
  public:
    MenuBar(const Rect& bounds, std::vector<Menu> menus);
    ~MenuBar() override;

    const std::vector<Menu>& menus() const { return menus_; }
    // The command of the item whose hot key this is, or cmNone.
    Command hotKeyCommand(KeyCode key) const;
    // The menu whose title has this Alt hot key, or -1.
    int menuForAltKey(const Event& event) const;
    // The title under a screen position, or -1.
    int titleAt(Point screen) const;
    // Column where title `menu` starts, and its width.
    int titleX(int menu) const;
    int titleWidth(int menu) const;

    // Runs the menu modally, starting at `menu` with its box open or not;
    // returns the chosen command or cmNone.
    Command execute(Application& app, int menu, bool openBox);
    bool active() const { return active_; }
    int currentMenu() const { return current_; }

    void draw(Canvas& canvas) const override;

  private:
    enum class Step { Stay, Close, Chosen };
    Step key(const Event& event, Command& chosen);
    Step mouse(const Event& event, Command& chosen);
    void openBox(int menu, Application& app);
    void closeBox(Application& app);
    void moveTitle(int delta, Application& app);

    std::vector<Menu> menus_;
    std::unique_ptr<MenuBox> box_;
    bool active_ = false;
    int current_ = 0;
};

// The pull-down box of one menu while it is open.
class MenuBox : public View {
  public:
    MenuBox(const Rect& bounds, const Menu& menu);
    static Rect boundsFor(const Menu& menu, int x, int y);

    int selected() const { return sel_; }
    void select(int item) { sel_ = item; }
    void moveSelection(int delta);
    // The item under a screen position, or -1.
    int itemAt(Point screen) const;
    // The item with this plain hot letter, or -1.
    int itemForLetter(const Event& event) const;
    const Menu& menu() const { return menu_; }

    void draw(Canvas& canvas) const override;

  private:
    const Menu& menu_;
    int sel_ = 0;
};

}  // namespace ui
